// Monitor output 1 (DM1Map): the texts of values 0 to 7 in each of the
// sixteen model and mode columns. Each model shows the same texts in torque
// mode and in the other control modes.
#pragma once

#include "velmo/catalogue/enum_types.h"

namespace velmo::catalogue::tables {

// Serves columns 1 and 9. A text's position is its value, so the IdFB text is value 2. From model
// to model only the IdFB and VdCmd scales change; the other six texts are the same in all eight
// arrays.
inline constexpr MonitorColumn kDM1MapRM120 = {
    "VelErr 286 RPM/V", "PosFB 0.25 Rev/V", "IdFB 25.42 Arms/V", "VelFB 2288 RPM/V",
    "VelFB 9155 RPM/V", "PosErr 0.0625 Rev/V", "VdCmd 134.5 V/V", "PosFB 244e-6 Rev/V"};
// VelFB appears at values 3 and 4, and PosFB at 1 and 7, so the scale is part of what tells two
// choices apart.
inline constexpr MonitorColumn kDM1MapRM60 = {
    "VelErr 286 RPM/V", "PosFB 0.25 Rev/V", "IdFB 15.25 Arms/V", "VelFB 2288 RPM/V",
    "VelFB 9155 RPM/V", "PosErr 0.0625 Rev/V", "VdCmd 134.5 V/V", "PosFB 244e-6 Rev/V"};
// Half the IdFB scale of RM60: 15.25 / 2 is about 7.627.
inline constexpr MonitorColumn kDM1MapRM30 = {
    "VelErr 286 RPM/V", "PosFB 0.25 Rev/V", "IdFB 7.627 Arms/V", "VelFB 2288 RPM/V",
    "VelFB 9155 RPM/V", "PosErr 0.0625 Rev/V", "VdCmd 134.5 V/V", "PosFB 244e-6 Rev/V"};
// Half of RM30 again, 3.813 Arms/V.
inline constexpr MonitorColumn kDM1MapRM15 = {
    "VelErr 286 RPM/V", "PosFB 0.25 Rev/V", "IdFB 3.813 Arms/V", "VelFB 2288 RPM/V",
    "VelFB 9155 RPM/V", "PosErr 0.0625 Rev/V", "VdCmd 134.5 V/V", "PosFB 244e-6 Rev/V"};
// IdFB is as in RM60, but VdCmd is a quarter of the RM scale: 134.5 / 4 = 33.63.
inline constexpr MonitorColumn kDM1MapRL60 = {
    "VelErr 286 RPM/V", "PosFB 0.25 Rev/V", "IdFB 15.25 Arms/V", "VelFB 2288 RPM/V",
    "VelFB 9155 RPM/V", "PosErr 0.0625 Rev/V", "VdCmd 33.63 V/V", "PosFB 244e-6 Rev/V"};
// IdFB as in RM30, VdCmd as in RL60.
inline constexpr MonitorColumn kDM1MapRL30 = {
    "VelErr 286 RPM/V", "PosFB 0.25 Rev/V", "IdFB 7.627 Arms/V", "VelFB 2288 RPM/V",
    "VelFB 9155 RPM/V", "PosErr 0.0625 Rev/V", "VdCmd 33.63 V/V", "PosFB 244e-6 Rev/V"};
// Serves columns 7 and 15.
inline constexpr MonitorColumn kDM1MapRM240 = {
    "VelErr 286 RPM/V", "PosFB 0.25 Rev/V", "IdFB 40.68 Arms/V", "VelFB 2288 RPM/V",
    "VelFB 9155 RPM/V", "PosErr 0.0625 Rev/V", "VdCmd 134.5 V/V", "PosFB 244e-6 Rev/V"};
// Twice the IdFB scale of RM240: 2 x 40.68 is about 81.35.
inline constexpr MonitorColumn kDM1MapRM480 = {
    "VelErr 286 RPM/V", "PosFB 0.25 Rev/V", "IdFB 81.35 Arms/V", "VelFB 2288 RPM/V",
    "VelFB 9155 RPM/V", "PosErr 0.0625 Rev/V", "VdCmd 134.5 V/V", "PosFB 244e-6 Rev/V"};

// Columns 1 to 16 in order.
inline constexpr std::array<const MonitorColumn*, kMonitorColumns> kDM1Map = {
    &kDM1MapRM120, &kDM1MapRM60, &kDM1MapRM30, &kDM1MapRM15,    // 1-4   torque
    &kDM1MapRL60,  &kDM1MapRL30, &kDM1MapRM240, &kDM1MapRM480,  // 5-8   torque
    &kDM1MapRM120, &kDM1MapRM60, &kDM1MapRM30, &kDM1MapRM15,    // 9-12  other modes
    &kDM1MapRL60,  &kDM1MapRL30, &kDM1MapRM240, &kDM1MapRM480,  // 13-16 other modes
};

}  // namespace velmo::catalogue::tables
