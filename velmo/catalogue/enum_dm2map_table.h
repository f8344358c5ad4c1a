// Monitor output 2 (DM2Map): the texts of values 0 to 7 in each of the
// sixteen model and mode columns. Only value 1 (the command input) differs
// between torque mode and the other control modes.
#pragma once

#include "velmo/catalogue/enum_types.h"

namespace velmo::catalogue::tables {

// Torque mode, columns 1 to 8.
inline constexpr MonitorColumn kDM2MapRM120Torque = {
    "VBus 380 V/V", "CmdIn 20.33 Arms/V", "IFB 25.42 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 643.68 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 25.42 Arms/V"};
// CmdIn, IFB and ICmd share one scale here, 15.25 Arms/V, unlike RM120, where CmdIn is 20.33 and
// the other two are 25.42.
inline constexpr MonitorColumn kDM2MapRM60Torque = {
    "VBus 380 V/V", "CmdIn 15.25 Arms/V", "IFB 15.25 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 231.7 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 15.25 Arms/V"};
// Half the current scales of RM60 and so a quarter of its squared-current scale: 231.7 / 4 =
// 57.93.
inline constexpr MonitorColumn kDM2MapRM30Torque = {
    "VBus 380 V/V", "CmdIn 7.627 Arms/V", "IFB 7.627 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 57.93 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 7.627 Arms/V"};
// Halved once more from RM30: currents 3.813, and I2TFilt 57.93 / 4 = 14.48.
inline constexpr MonitorColumn kDM2MapRM15Torque = {
    "VBus 380 V/V", "CmdIn 3.813 Arms/V", "IFB 3.813 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 14.48 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 3.813 Arms/V"};
// The current texts equal those of RM60, while the three voltage scales are a quarter: 380 / 4 =
// 95, 812 / 4 = 203 and 134.5 / 4 = 33.63.
inline constexpr MonitorColumn kDM2MapRL60Torque = {
    "VBus 95 V/V", "CmdIn 15.25 Arms/V", "IFB 15.25 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 231.7 A^2/V", "VU 203 V/V", "VqCmd 33.63 Vrms/V", "ICmd 15.25 Arms/V"};
// Takes its current scales from RM30 and its voltage scales from RL60.
inline constexpr MonitorColumn kDM2MapRL30Torque = {
    "VBus 95 V/V", "CmdIn 7.627 Arms/V", "IFB 7.627 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 57.93 A^2/V", "VU 203 V/V", "VqCmd 33.63 Vrms/V", "ICmd 7.627 Arms/V"};
// CmdIn reads 40.656 while IFB and ICmd read 40.68. The file texts are derived from these strings,
// so rounding one to match another would change the word that ByFileText accepts.
inline constexpr MonitorColumn kDM2MapRM240Torque = {
    "VBus 380 V/V", "CmdIn 40.656 Arms/V", "IFB 40.68 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 1647.82 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 40.68 Arms/V"};
inline constexpr MonitorColumn kDM2MapRM480Torque = {
    "VBus 380 V/V", "CmdIn 81.312 Arms/V", "IFB 81.35 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 6591.2832 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 81.35 Arms/V"};

// Other control modes, columns 9 to 16.
inline constexpr MonitorColumn kDM2MapRM120Other = {
    "VBus 380 V/V", "CmdIn 9155 RPM/V", "IFB 25.42 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 643.68 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 25.42 Arms/V"};
// Column 10. The command is a speed here, so value 1 is in RPM/V, and 9155 is the same for every
// model in columns 9 to 16.
inline constexpr MonitorColumn kDM2MapRM60Other = {
    "VBus 380 V/V", "CmdIn 9155 RPM/V", "IFB 15.25 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 231.7 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 15.25 Arms/V"};
// Column 11. The model's current scale remains in IFB, I2TFilt and ICmd, which match
// kDM2MapRM30Torque.
inline constexpr MonitorColumn kDM2MapRM30Other = {
    "VBus 380 V/V", "CmdIn 9155 RPM/V", "IFB 7.627 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 57.93 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 7.627 Arms/V"};
// Column 12, chosen for model 30 when the control mode is not 0.
inline constexpr MonitorColumn kDM2MapRM15Other = {
    "VBus 380 V/V", "CmdIn 9155 RPM/V", "IFB 3.813 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 14.48 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 3.813 Arms/V"};
// Column 13, with the quarter voltage scales of the RL models.
inline constexpr MonitorColumn kDM2MapRL60Other = {
    "VBus 95 V/V", "CmdIn 9155 RPM/V", "IFB 15.25 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 231.7 A^2/V", "VU 203 V/V", "VqCmd 33.63 Vrms/V", "ICmd 15.25 Arms/V"};
// Column 14; a change to a voltage or current text here belongs in kDM2MapRL30Torque too.
inline constexpr MonitorColumn kDM2MapRL30Other = {
    "VBus 95 V/V", "CmdIn 9155 RPM/V", "IFB 7.627 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 57.93 A^2/V", "VU 203 V/V", "VqCmd 33.63 Vrms/V", "ICmd 7.627 Arms/V"};
// Column 15; apart from value 1 it repeats kDM2MapRM240Torque.
inline constexpr MonitorColumn kDM2MapRM240Other = {
    "VBus 380 V/V", "CmdIn 9155 RPM/V", "IFB 40.68 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 1647.82 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 40.68 Arms/V"};
// Column 16, the last one, held at index 15 once the tables are built.
inline constexpr MonitorColumn kDM2MapRM480Other = {
    "VBus 380 V/V", "CmdIn 9155 RPM/V", "IFB 81.35 Arms/V", "VelFB 1144 RPM/V",
    "I2TFilt 6591.2832 A^2/V", "VU 812 V/V", "VqCmd 134.5 Vrms/V", "ICmd 81.35 Arms/V"};

// Columns 1 to 16 in order.
inline constexpr std::array<const MonitorColumn*, kMonitorColumns> kDM2Map = {
    &kDM2MapRM120Torque, &kDM2MapRM60Torque, &kDM2MapRM30Torque, &kDM2MapRM15Torque,  // 1-4
    &kDM2MapRL60Torque, &kDM2MapRL30Torque, &kDM2MapRM240Torque, &kDM2MapRM480Torque, // 5-8
    &kDM2MapRM120Other, &kDM2MapRM60Other, &kDM2MapRM30Other, &kDM2MapRM15Other,      // 9-12
    &kDM2MapRL60Other, &kDM2MapRL30Other, &kDM2MapRM240Other, &kDM2MapRM480Other,     // 13-16
};

}  // namespace velmo::catalogue::tables
