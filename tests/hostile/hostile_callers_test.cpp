// Every export of both libraries called as a careless or hostile caller would:
// null pointers, empty and 10 kB names and file names, bytes above 127 in
// names, numbers at and beyond every bound, values that are not numbers.
// Each output area is followed by guard bytes; no export may write past the
// size its header gives, and a name that is not a catalogue name must never
// be taken for one. Run with and without a virtual drive on the link.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "platform/clock.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "support/temp_folder.h"
#include "velmo.h"
#include "velmo/library.h"

namespace {

// Guard bytes after each output area. A write that overruns the area by up to 64 bytes lands here,
// inside the struct, and can be reported instead of damaging the stack.
constexpr size_t kGuard = 64;
// A fill value that is neither zero nor a character of ASCII text, so a stray terminator or a
// zeroed field shows up as a change.
constexpr unsigned char kGuardByte = 0xA5;

// An output area of N bytes followed by guard bytes.
template <size_t N>
struct Area {
  // The alignment lets the same bytes be handed out as text, int32_t or double. N is the size in
  // bytes that the export may use, so a 4-byte integer takes Area<4> and a double takes Area<8>.
  alignas(8) unsigned char bytes[N + kGuard];
  // The whole array is filled, not just the guard, because Untouched() needs to know what the
  // usable part held before the call.
  Area() { std::memset(bytes, kGuardByte, sizeof bytes); }
  char* text() { return reinterpret_cast<char*>(bytes); }
  int32_t* i32() { return reinterpret_cast<int32_t*>(bytes); }
  double* f64() { return reinterpret_cast<double*>(bytes); }
  uint8_t* u8() { return bytes; }
  bool Intact() const {
    // Starts at N, so whatever the export puts in its own bytes is ignored. For Area<24> this
    // looks at bytes 24 to 87.
    for (size_t i = N; i < sizeof bytes; ++i) {
      if (bytes[i] != kGuardByte) return false;
    }
    return true;
  }
  // Not written at all (for the calls whose header says so on failure).
  bool Untouched() const {
    // Covers the usable bytes and the guard together, so this is the stricter check: an area that
    // passes here also passes Intact().
    for (unsigned char b : bytes) {
      if (b != kGuardByte) return false;
    }
    return true;
  }
};

// A macro and not a function, so that a failure is reported at the line of the export under test.
// The second argument is streamed into the message and may be text or a number.
#define EXPECT_UNTOUCHED(area, what) EXPECT_TRUE((area).Untouched()) << "written on failure: " << (what)

#define EXPECT_GUARDED(area, what) EXPECT_TRUE((area).Intact()) << "written past the area: " << (what)

// One list serves as variable number, node number, register address and EEPROM cell, so it holds
// both sides of several limits: 6 and 7 for nodes, 127 and 128 for registers, 159 and 160 for
// variable numbers, 255 and 256 for cells and byte values.
const int32_t kNumbers[] = {std::numeric_limits<int32_t>::min(), -1, 0, 1, 6, 7, 23, 127, 128,
                            159, 160, 255, 256, 384, 17152, std::numeric_limits<int32_t>::max()};
// NaN needs its own place here because it compares false with both bounds: a check written as "x <
// min or x > max" lets it through. The infinities and 1e308 overflow any conversion to int32_t.
const double kValues[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), -1e308, 0.0, 1e308,
                          std::numeric_limits<double>::denorm_min()};

// Names that are not catalogue names, though some begin like one.
std::vector<std::string> ForeignNames() {
  // The long names go past any fixed name buffer. "KVP" followed by 10237 letters catches a
  // comparison that stops at the known part, and the variants with a space, newline or control
  // byte catch one that trims. Bytes above 127 are negative where char is signed, which breaks
  // table lookups and character class functions that take them unconverted.
  return {"",
          std::string(10240, 'A'),
          "KVP" + std::string(10237, 'x'),
          std::string(10240, '\xE9'),
          "KV\xE9P",
          "KVP\x80",
          "\x80\x81\x9F\xFF",
          "K\xD6P",
          "KVP ",
          " KVP",
          "KVP\n",
          "OpMode\x01"};
}
// Names the special cases and lookups know, in several spellings.
const char* const kKnownNames[] = {"KVP", "kvp", "OpMode", "SerialNum", "VerLW", "ILmtPlus",
                                   "ILmtMinus", "BQ0B2", "AuxFBMitFlt", "FAULTHISPNTR",
                                   "RDSINOffset", "SINGain", "Command", "DInp1 (EnbHWInp)"};

struct Inputs {
  // Owns the text that names points into, and must stay unchanged once the constructor has run.
  // Adding a string later could move the others and leave dangling pointers. A copy of Inputs
  // would still point into the original, so it is passed by reference.
  std::vector<std::string> foreign = ForeignNames();
  std::vector<const char*> names;  // foreign, known and null
  std::vector<const char*> files;  // hostile file names (inside the test folder or unusable)
  std::vector<std::string> fileStore;

  explicit Inputs(const velmo::testing::TempFolder& dir) {
    for (const std::string& s : foreign) names.push_back(s.c_str());
    for (const char* s : kKnownNames) names.push_back(s);
    // Null goes last and is not counted as foreign, so loops over names must expect it before they
    // print or compare a name.
    names.push_back(nullptr);
    // Positions matter: the bulk transfer case picks entries 2 and 5 by index, the 10,000-letter
    // name and the one with bytes above 127. Insert new entries at the end or change those indexes
    // too.
    fileStore = {"",
                 dir.Path(),
                 dir.File(std::string(10240, 'f')),
                 dir.Path() + "/" + std::string(200, 'd') + "/" + std::string(200, 'e') + "/" +
                     std::string(10000, 'g'),
                 dir.File("missing/folder/file.txt"),
                 dir.File("caf\xE9 \x80\xFF.txt"),
                 dir.File("plain.txt")};
    // Pointers are taken only after fileStore has its final contents, since assigning to it
    // replaces the strings. The null added next is what files.back() returns.
    for (const std::string& s : fileStore) files.push_back(s.c_str());
    files.push_back(nullptr);
  }
};

bool IsForeign(const Inputs& in, const char* name) {
  if (name == nullptr) return false;
  for (const std::string& s : in.foreign) {
    // Compares addresses, not text, so it works only for pointers taken from the names of this
    // same Inputs. An equal string from elsewhere would not be recognised.
    if (s.c_str() == name) return true;
  }
  return false;
}

struct Case {
  // Appears in the trace of every failure inside the case. Only the pointer is kept, so it must be
  // a string that lives as long as the case, as the literals below do.
  const char* exportName;
  std::function<void(const Inputs&)> call;
};

// The block and image inputs of the motor data exports.
std::vector<int32_t> Block(int32_t fill) { return std::vector<int32_t>(384, fill); }

std::vector<Case> VelmoCases() {
  std::vector<Case> cases;
  // Cases run in the order they are added and share the state of the library, so a case starts
  // with whatever the earlier ones left behind. The lambdas outlive this function and must not
  // capture its locals by reference.
  auto add = [&](const char* n, std::function<void(const Inputs&)> f) { cases.push_back({n, std::move(f)}); };

  // --- catalogue ---
  add("GetVarNum_Velmo", [](const Inputs&) { EXPECT_EQ(GetVarNum_Velmo(), 159); });
  add("GetVarName_Velmo", [](const Inputs&) {
    for (int32_t n : kNumbers) {
      Area<24> a;
      const uint8_t ok = GetVarName_Velmo(n, a.text());
      EXPECT_GUARDED(a, n);
      // Variable numbers count from 1 to 159, so 1 and 159 must succeed while 0 and 160 must fail
      // and leave the text area alone.
      EXPECT_EQ(ok != 0, n >= 1 && n <= 159) << n;
      if (!ok) {
        EXPECT_UNTOUCHED(a, n);
      }
      // Repeats the call without an output area. There is no result to check: the case passes this
      // step if the call returns. The same pattern follows most calls below.
      GetVarName_Velmo(n, nullptr);
    }
  });
  add("GetStdVarName_Velmo", [](const Inputs& in) {
    for (const char* name : in.names) {
      Area<24> a;
      const uint8_t ok = GetStdVarName_Velmo(name, a.text());
      EXPECT_GUARDED(a, "GetStdVarName");
      if (IsForeign(in, name)) {
        EXPECT_EQ(ok, 0);
      }
      GetStdVarName_Velmo(name, nullptr);
    }
  });
  using FlagQuery = uint8_t (*)(const char*, uint8_t*);
  // All seven share one signature, so a single loop builds a case for each and the table supplies
  // the name shown on failure.
  const std::pair<const char*, FlagQuery> flagQueries[] = {
      {"StatVar_Velmo", StatVar_Velmo},         {"TQKSelect_Velmo", TQKSelect_Velmo},
      {"EnabledUnchange_Velmo", EnabledUnchange_Velmo}, {"ReadOnly_Velmo", ReadOnly_Velmo},
      {"ForUser_Velmo", ForUser_Velmo},         {"UserNVPara_Velmo", UserNVPara_Velmo},
      {"MfgNVPara_Velmo", MfgNVPara_Velmo}};
  for (const auto& [n, f] : flagQueries) {
    // These leave the byte as it was when they answer false.
    const bool untouchedOnFalse = f == StatVar_Velmo || f == TQKSelect_Velmo ||
                                  f == EnabledUnchange_Velmo || f == ReadOnly_Velmo ||
                                  f == MfgNVPara_Velmo;
    // The copy "f = f" is needed because a structured binding cannot be captured directly in
    // C++17. Both captures are by value, as the case runs after this loop has ended.
    add(n, [f = f, untouchedOnFalse](const Inputs& in) {
      for (const char* name : in.names) {
        Area<1> a;
        const uint8_t ok = f(name, a.u8());
        EXPECT_GUARDED(a, name ? name : "(null)");
        // ForUser_Velmo and UserNVPara_Velmo are left out of this check, so for them only the
        // guard bytes are tested when they answer false.
        if (!ok && untouchedOnFalse) {
          EXPECT_UNTOUCHED(a, name ? name : "(null)");
        }
        if (IsForeign(in, name)) {
          EXPECT_EQ(ok, 0);
        }
        f(name, nullptr);
      }
    });
  }

  // --- status messages ---
  add("ErrorMessage_Velmo", [](const Inputs&) {
    std::vector<int32_t> codes(std::begin(kNumbers), std::end(kNumbers));
    // The lowest int32_t is written as -2147483647 - 1 because 2147483648 does not fit an int: the
    // literal would get a wider type, and a braced list with mixed types does not compile in a
    // range loop.
    for (int32_t c : {2, 3, 4, 9, 29, 33, 99, 10099, 10150, 20505, 59999, 99999, 100000, 999999,
                      1000000, 2147483647, -2147483647 - 1, -10000})
      codes.push_back(c);
    for (int32_t c : codes) {
      Area<120> a;
      ErrorMessage_Velmo(c, a.text());
      EXPECT_GUARDED(a, c);
      // A terminator must be found within the 120 bytes for every code, known or not. Without one,
      // a caller printing the message would read on past its buffer.
      EXPECT_NE(std::memchr(a.bytes, 0, 120), nullptr) << c;
    }
    ErrorMessage_Velmo(1, nullptr);
  });

  // --- node state, model and mode ---
  add("node and model setters", [](const Inputs&) {
    for (int32_t n : kNumbers) {
      // The setters take each number in turn and their results are not checked. They are here to
      // put the library in odd states before the getters below read them back.
      SetupOfflineNode_Velmo(n);
      SetModel_Velmo(n);
      SetDriveType_Velmo(n);
      SetOpModeOnline_Velmo(n);
      SetOpMode_Velmo(n);
      SetSetupS21_Velmo(n);
      // The cast turns negative numbers into very large ones, -1 into 4294967295, so they must be
      // refused like 7 and above. Of the numbers in the list only 0, 1 and 6 may be accepted.
      EXPECT_EQ(SetNode_Velmo(static_cast<uint32_t>(n)) == 1, n >= 0 && n <= 6) << n;
      Area<4> a, b, c, d, e, f;
      GetModel_Velmo(a.i32());
      GetSetupS21_Velmo(b.i32());
      GetDriveType_Velmo(c.i32());
      GetModelOnline_Velmo(d.i32());
      GetModeOnline_Velmo(e.i32());
      GetModeOnline_GUI_Velmo(f.i32());
      EXPECT_GUARDED(a, "GetModel");
      EXPECT_GUARDED(b, "GetSetupS21");
      EXPECT_GUARDED(c, "GetDriveType");
      EXPECT_GUARDED(d, "GetModelOnline");
      EXPECT_GUARDED(e, "GetModeOnline");
      EXPECT_GUARDED(f, "GetModeOnline_GUI");
      Area<4> m;
      GetMode_Velmo(m.i32());
      EXPECT_GUARDED(m, "GetMode");
      IsFileBiqCoef_Velmo();
      CKModel_Velmo();
    }
    GetModel_Velmo(nullptr);
    GetSetupS21_Velmo(nullptr);
    GetDriveType_Velmo(nullptr);
    GetModelOnline_Velmo(nullptr);
    GetModeOnline_Velmo(nullptr);
    GetModeOnline_GUI_Velmo(nullptr);
    GetMode_Velmo(nullptr);
    SetNode_Velmo(0xFFFFFFFFu);
    // After the worst node number a valid one must still be accepted, and the case ends with node
    // 1 chosen instead of a leftover.
    EXPECT_EQ(SetNode_Velmo(1), 1);
  });

  // --- enumerated values ---
  add("GetValStr/GetIdxStr/GetValIdx/GetIdxVal", [](const Inputs& in) {
    for (const char* name : in.names) {
      // Every name meets every number, 27 names by 16 numbers, so a known name is also tried with
      // an index far outside its list of values.
      for (int32_t n : kNumbers) {
        Area<226> vs;
        const uint8_t a = GetValStr_Velmo(name, n, vs.text());
        EXPECT_GUARDED(vs, "GetValStr");
        // The two text calls must leave their area alone on failure. The two integer calls below
        // are held only to their four bytes.
        if (!a) {
          EXPECT_UNTOUCHED(vs, "GetValStr");
        }
        Area<60> is;
        const uint8_t b = GetIdxStr_Velmo(name, n, is.text());
        EXPECT_GUARDED(is, "GetIdxStr");
        if (!b) {
          EXPECT_UNTOUCHED(is, "GetIdxStr");
        }
        Area<4> vi, iv;
        GetValIdx_Velmo(name, n, vi.i32());
        GetIdxVal_Velmo(name, n, iv.i32());
        EXPECT_GUARDED(vi, "GetValIdx");
        EXPECT_GUARDED(iv, "GetIdxVal");
        GetValStr_Velmo(name, n, nullptr);
        GetIdxStr_Velmo(name, n, nullptr);
        GetValIdx_Velmo(name, n, nullptr);
        GetIdxVal_Velmo(name, n, nullptr);
        if (IsForeign(in, name)) {
          EXPECT_EQ(a, 0);
          EXPECT_EQ(b, 0);
        }
      }
    }
  });

  // --- version support ---
  add("ParamSupportedByVersion_Velmo", [](const Inputs& in) {
    const std::string longVersion(10240, '9');
    // "9999999999.9" looks like a version, but its first part is larger than an int32_t can hold,
    // so it tests the conversion and not just the format.
    const char* versions[] = {nullptr, "", "3.2B", "S1.0C", "\xE9\xFF", longVersion.c_str(), "9999999999.9"};
    for (const char* name : in.names) {
      for (const char* version : versions) {
        for (int32_t n : {-2147483647 - 1, -1, 0, 1, 2, 4, 5, 6, 7, 2147483647}) {
          Area<1> a;
          ParamSupportedByVersion_Velmo(name, version, n, n, a.u8());
          EXPECT_GUARDED(a, "ParamSupportedByVersion");
          ParamSupportedByVersion_Velmo(name, version, n, n, nullptr);
        }
      }
    }
  });

  // --- offline image ---
  add("GetVariable/PutVariable/GetProp", [](const Inputs& in) {
    for (const char* name : in.names) {
      Area<8> v;
      const int32_t g = GetVariable_Velmo(name, v.f64());
      EXPECT_GUARDED(v, "GetVariable");
      // Only 1 counts as success. Any other result, zero or an error code, must leave the caller's
      // double as it was.
      if (g != 1) {
        EXPECT_UNTOUCHED(v, "GetVariable");
      }
      GetVariable_Velmo(name, nullptr);
      for (double x : kValues) {
        const int32_t p = PutVariable_Velmo(name, x);
        if (IsForeign(in, name)) {
          EXPECT_NE(p, 1);
        }
        // Holds for every name, known ones included, since a stored NaN would pass later range
        // checks. For the infinities and the huge values the result is left open and only foreign
        // names must be refused.
        if (std::isnan(x)) {
          EXPECT_NE(p, 1) << "NaN stored for " << (name ? name : "(null)");
        }
      }
      Area<4> dt;
      Area<8> mn, mx, df;
      Area<16> unit;
      const int32_t pr = GetProp_Velmo(name, dt.i32(), mn.f64(), mx.f64(), df.f64(), unit.text());
      EXPECT_GUARDED(dt, "GetProp datatype");
      EXPECT_GUARDED(mn, "GetProp minimum");
      EXPECT_GUARDED(mx, "GetProp maximum");
      EXPECT_GUARDED(df, "GetProp default");
      EXPECT_GUARDED(unit, "GetProp unit");
      GetProp_Velmo(name, nullptr, nullptr, nullptr, nullptr, nullptr);
      if (IsForeign(in, name)) {
        // g was taken before the PutVariable loop and is checked here, so the check concerns the
        // read made before anything was stored.
        EXPECT_NE(g, 1);
        EXPECT_NE(pr, 1);
      }
    }
  });

  // --- defaults and parameter files ---
  add("defaults and parameter files", [](const Inputs& in) {
    SetParamsArray_Velmo();
    for (const char* file : in.files) {
      // Writing comes before reading for the same name, so where a write succeeds, the read that
      // follows meets a real file and not a missing one.
      WRToFileUser_Velmo(file);
      WRToFileMfg_Velmo(file);
      RDFromFileUser_Velmo(file);
      RDFromFileMfg_Velmo(file);
    }
  });

  // --- online access ---
  add("online variable access", [](const Inputs& in) {
    const std::string longText(10240, 'S');
    // The last two texts are 24 and 25 characters long, the longest that fits the serial number
    // and the first that does not.
    const char* texts[] = {nullptr, "", "VS060-000001", "\xE9\xFF\x80", longText.c_str(),
                           "123456789012345678901234", "1234567890123456789012345"};
    for (const char* name : in.names) {
      Area<8> v;
      if (GetVariableOnline_Velmo(name, v.f64()) != 1) {
        EXPECT_UNTOUCHED(v, "GetVariableOnline");
      }
      EXPECT_GUARDED(v, "GetVariableOnline");
      GetVariableOnline_Velmo(name, nullptr);
      for (double x : {std::numeric_limits<double>::quiet_NaN(), 1e308, 0.0}) {
        const int32_t p = PutVariableOnline_Velmo(name, x);
        if (IsForeign(in, name)) {
          EXPECT_NE(p, 1);
        }
      }
      for (const char* t : texts) {
        // Room for 24 characters and the terminator, so a 24-character text fills it exactly.
        Area<25> s;
        GetStringOnline_Velmo(name, t, s.text());
        EXPECT_GUARDED(s, "GetStringOnline");
        GetStringOnline_Velmo(name, t, nullptr);
        // Only the serial number text is ever written, and only up to 24 characters.
        const bool fits = t != nullptr && std::strlen(t) <= 24;
        const int32_t w = PutStringOnline_Velmo(name, t);
        // Texts that fit are not checked for success, because the same case runs without a link.
        // Null, 25 characters and 10,240 characters must be refused in both runs.
        if (!fits && name != nullptr && std::strcmp(name, "SerialNum") == 0) {
          EXPECT_NE(w, 1);
        }
      }
    }
    Area<1> yes;
    CKLogicVersion_Velmo(yes.u8());
    EXPECT_GUARDED(yes, "CKLogicVersion");
    CKLogicVersion_Velmo(nullptr);
  });

  // --- applicability ---
  add("GetParamEnabled/GetParamStaticOrDynamic", [](const Inputs& in) {
    for (const char* name : in.names) {
      for (int32_t n : kNumbers) {
        Area<4> e;
        GetParamEnabled_Velmo(name, n, e.i32());
        EXPECT_GUARDED(e, "GetParamEnabled");
        GetParamEnabled_Velmo(name, n, nullptr);
      }
      Area<4> t;
      GetParamStaticOrDynamic_Velmo(name, t.i32());
      EXPECT_GUARDED(t, "GetParamStaticOrDynamic");
      GetParamStaticOrDynamic_Velmo(name, nullptr);
    }
  });

  // --- diagnostics and raw access ---
  add("diagnostics and raw access", [](const Inputs& in) {
    for (int32_t a : kNumbers) {
      for (int32_t b : {-1, 0, 7, 8, 63, 64, 255, 256}) {
        Area<1> f;
        GetFaultHistory_Velmo(a, b, f.u8());
        EXPECT_GUARDED(f, "GetFaultHistory");
      }
      GetFaultHistory_Velmo(a, 0, nullptr);
      Area<4> r;
      if (ReadUnitFPGA_Velmo(a, r.i32()) != 1) {
        EXPECT_UNTOUCHED(r, "ReadUnitFPGA");
      }
      EXPECT_GUARDED(r, "ReadUnitFPGA");
      ReadUnitFPGA_Velmo(a, nullptr);
      Area<4> tag, val;
      // Tag and value are checked as a pair: a failed read must not leave one of them filled and
      // the other not.
      if (ReadUnitEEPROM_Velmo(a, tag.i32(), val.i32()) != 1) {
        EXPECT_UNTOUCHED(tag, "ReadUnitEEPROM tag");
        EXPECT_UNTOUCHED(val, "ReadUnitEEPROM value");
      }
      EXPECT_GUARDED(tag, "ReadUnitEEPROM tag");
      EXPECT_GUARDED(val, "ReadUnitEEPROM value");
      ReadUnitEEPROM_Velmo(a, nullptr, nullptr);
    }
    // Out-of-range writes only: a register or cell in range would change the drive.
    for (int32_t a : {-2147483647 - 1, -1, 128, 256, 2147483647}) {
      for (int32_t v : {-1, 0, 256, 2147483647}) {
        WriteUnitFPGA_Velmo(a, v);
        WriteUnitEEPROM_Velmo(a, v, v);
      }
    }
    Reset_Drive();
    for (const char* name : in.names) {
      for (int32_t ct : {-2147483647 - 1, -1, 0, 1, 2}) {
        Area<8> m, s;
        Area<16> unit;
        GetParmMeanRMS_Velmo(name, ct, m.f64(), s.f64(), unit.text());
        EXPECT_GUARDED(m, "GetParmMeanRMS mean");
        EXPECT_GUARDED(s, "GetParmMeanRMS spread");
        EXPECT_GUARDED(unit, "GetParmMeanRMS unit");
        Area<8> m2, s2;
        GetParmMeanRMS_VelmoT(name, ct, m2.f64(), s2.f64());
        EXPECT_GUARDED(m2, "GetParmMeanRMS_VelmoT mean");
        EXPECT_GUARDED(s2, "GetParmMeanRMS_VelmoT spread");
        GetParmMeanRMS_Velmo(name, ct, nullptr, nullptr, nullptr);
        GetParmMeanRMS_VelmoT(name, ct, nullptr, nullptr);
      }
    }
  });

  // --- bulk transfers ---
  add("bulk transfers", [](const Inputs& in) {
    // These take no arguments, so returning at all is the whole test, with the drive on the link
    // and without it.
    for (int32_t (*f)() : {RDFromDriveUser_Velmo, RDFromDriveMfg_Velmo, WRToDriveUser_Velmo,
                           WRToDriveMfg_Velmo, RDFromNVUser_Velmo, RDFromNVMfg_Velmo})
      f();
    for (const char* file : in.files) {
      SetUserParamsNV_VelmoT(file);
      SetMfgParamsNV_VelmoT(file);
    }
    // Each of these reads the whole EEPROM first (about a second on the
    // virtual drive), so only the worst names.
    for (const char* file : {in.files.back(), in.files[2], in.files[5]}) {
      GetUserParamsNV_VelmoT(file);
      GetMfgParamsNV_VelmoT(file);
    }
  });

  // --- connection and library information ---
  add("connection and library information", [](const Inputs&) {
    // Port numbers that are never the test's port, so the link of the run stays.
    for (int32_t n : {-2147483647 - 1, -1, 33, 2147483647}) {
      Area<4> q;
      *q.i32() = n;
      // q holds n on entry, so an export that reads this argument before writing it gets a hostile
      // number too. The guard check is not disturbed, as it starts after these four bytes.
      UsePort(n, n, 1, n, n, q.i32());
      EXPECT_GUARDED(q, "UsePort");
      UsePort(n, 19200, 1, 0, 0, nullptr);
      UsePort2(n, 19200, 1, 0, 0, 0, nullptr, n);
      Area<4> q3, code;
      Area<120> message;
      UsePort3(n, 19200, 1, 0, 0, 0, nullptr, n, q3.i32(), code.i32(), message.text());
      EXPECT_GUARDED(q3, "UsePort3 version");
      EXPECT_GUARDED(code, "UsePort3 code");
      EXPECT_GUARDED(message, "UsePort3 message");
      UsePort3(n, 19200, 1, 0, 0, 0, nullptr, n, nullptr, nullptr, nullptr);
    }
    // The fieldbus with no motion library to be found, hostile addresses.
    const std::string longIp(10240, '1');
    for (const char* ip : {static_cast<const char*>(nullptr), "", "\xE9\xFF\x80", longIp.c_str()}) {
      // 0x100 is not zero but its low byte is, so it behaves differently in code that narrows the
      // flag to eight bits.
      for (int32_t useIp : {0, 1, 0x100}) {
        UsePort2(0, 0, 2, 1, 0, useIp, ip, 502);
        Area<4> q, code;
        Area<120> message;
        UsePort3(0, 0, 2, -1, -1, useIp, ip, -1, q.i32(), code.i32(), message.text());
        EXPECT_GUARDED(q, "UsePort3 fieldbus version");
        EXPECT_GUARDED(code, "UsePort3 fieldbus code");
        EXPECT_GUARDED(message, "UsePort3 fieldbus message");
      }
    }
    // 1 comes last, so the cases that follow do not run with one of the extreme settings.
    for (int32_t ms : {-2147483647 - 1, -1, 0, 1}) ChangeGetSleepTime_Velmo(ms);
    Area<64> a, b, c;
    DLLVersion_Velmo(a.text());
    DLLCompileTime_Velmo(b.text());
    BreloVersion_Velmo(c.text());
    EXPECT_GUARDED(a, "DLLVersion");
    EXPECT_GUARDED(b, "DLLCompileTime");
    EXPECT_GUARDED(c, "BreloVersion");
    DLLVersion_Velmo(nullptr);
    DLLCompileTime_Velmo(nullptr);
    BreloVersion_Velmo(nullptr);
    Area<4> m;
    GetMaxNumQuorixAxes_Velmo(m.i32());
    EXPECT_GUARDED(m, "GetMaxNumQuorixAxes");
    GetMaxNumQuorixAxes_Velmo(nullptr);
  });

  // --- programming ---
  add("programming files", [](const Inputs& in) {
    for (const char* file : in.files) {
      for (int32_t op : {0, 1, -1}) {
        // Each file is tried with nine combinations of operation and window, and none may report
        // success. The folder is shared by all cases of a run, so plain.txt still has whatever the
        // parameter file case wrote to it.
        for (int64_t window : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::max()}) {
          EXPECT_NE(HandleISCFile_Velmo(file, op, window), 1);
          EXPECT_NE(HandleI00File_Velmo(file, op, window), 1);
        }
      }
    }
  });

  // --- motor data ---
  add("motor data", [](const Inputs& in) {
    LoadShowData_TQKMDB();
    for (const char* name : in.names) {
      Area<47> t;
      GetMotorData_TQKMDB(name, t.text());
      EXPECT_GUARDED(t, "GetMotorData");
      Area<13> u;
      GetDataUnit_TQKMDB(name, u.text());
      EXPECT_GUARDED(u, "GetDataUnit");
      GetMotorData_TQKMDB(name, nullptr);
      GetDataUnit_TQKMDB(name, nullptr);
      Area<8> v;
      Read_TQK(name, v.f64());
      EXPECT_GUARDED(v, "Read_TQK");
      Read_TQK(name, nullptr);
      for (double x : kValues) {
        const int32_t w = Write_TQK(name, x);
        // NaN must be refused under known names as well, the same rule as for PutVariable_Velmo.
        if (IsForeign(in, name) || std::isnan(x)) {
          EXPECT_NE(w, 1);
        }
      }
    }
    check_check_sum_all();
    compute_check_sum_all();
    // The fills 255 and 256 are the largest value that fits a byte and the first that does not.
    // Each is used for all 384 entries of the block.
    for (int32_t fill : {-1, 0, 255, 256, 2147483647}) {
      const std::vector<int32_t> block = Block(fill);
      // 384 values of four bytes, 1536 bytes before the guard starts.
      Area<384 * 4> read;
      Read_TQKMDB(read.i32());
      EXPECT_GUARDED(read, "Read_TQKMDB");
      Area<4> r, i, rb, ex;
      Check_TQKMDB(block.data(), r.i32(), i.i32(), rb.i32(), ex.i32());
      EXPECT_GUARDED(r, "Check_TQKMDB retries");
      EXPECT_GUARDED(i, "Check_TQKMDB index");
      EXPECT_GUARDED(rb, "Check_TQKMDB readBack");
      EXPECT_GUARDED(ex, "Check_TQKMDB expected");
      Write_TQKMDB(block.data());
      Area<4> r2, i2, rb2, ex2;
      Write_Verify_TQKMDB(block.data(), r2.i32(), i2.i32(), rb2.i32(), ex2.i32());
      EXPECT_GUARDED(r2, "Write_Verify_TQKMDB retries");
      EXPECT_GUARDED(i2, "Write_Verify_TQKMDB index");
      EXPECT_GUARDED(rb2, "Write_Verify_TQKMDB readBack");
      EXPECT_GUARDED(ex2, "Write_Verify_TQKMDB expected");
      // Both pointers lead to the same int, the loop's own copy. If a call writes through them the
      // list is not affected, though the calls after it would see the new value.
      Write_Verify_TQKMDB_v2(block.data(), &fill, &fill);
      Write_Verify_TQK_2_MDB(block.data(), &fill, &fill);
      Correct_chs(fill);
    }
    Read_TQKMDB(nullptr);
    Check_TQKMDB(nullptr, nullptr, nullptr, nullptr, nullptr);
    Write_TQKMDB(nullptr);
    Write_Verify_TQKMDB(nullptr, nullptr, nullptr, nullptr, nullptr);
    Write_Verify_TQKMDB_v2(nullptr, nullptr, nullptr);
    Write_Verify_TQK_2_MDB(nullptr, nullptr, nullptr);
    Area<3 * 4> fpga;
    Read_TQKFPGA(fpga.i32());
    EXPECT_GUARDED(fpga, "Read_TQKFPGA");
    Read_TQKFPGA(nullptr);
    Area<4> g, b, s;
    Check_gen_of_TQK(g.i32(), b.i32(), s.i32());
    EXPECT_GUARDED(g, "Check_gen_of_TQK generation");
    EXPECT_GUARDED(b, "Check_gen_of_TQK baud");
    EXPECT_GUARDED(s, "Check_gen_of_TQK supported");
    Check_gen_of_TQK(nullptr, nullptr, nullptr);
    // 17152 values of four bytes, 68,608 bytes in all, held on the stack for the length of this
    // case.
    Area<17152 * 4> image;
    Read_TQK_2_Memory(image.i32());
    EXPECT_GUARDED(image, "Read_TQK_2_Memory");
    Read_TQK_2_Memory(nullptr);
  });
  return cases;
}

std::vector<Case> CommVelmoCases() {
  std::vector<Case> cases;
  auto add = [&](const char* n, std::function<void(const Inputs&)> f) { cases.push_back({n, std::move(f)}); };
  add("register and EEPROM primitives", [](const Inputs&) {
    for (int32_t a : kNumbers) {
      Area<4> v, s;
      GetVarFromFPGA(a, v.i32(), s.i32());
      EXPECT_GUARDED(v, "GetVarFromFPGA value");
      EXPECT_GUARDED(s, "GetVarFromFPGA second");
      GetVarFromFPGA(a, nullptr, nullptr);
      Area<4> tag, val;
      GetVarFromEEPROM(a, tag.i32(), val.i32());
      EXPECT_GUARDED(tag, "GetVarFromEEPROM tag");
      EXPECT_GUARDED(val, "GetVarFromEEPROM value");
      GetVarFromEEPROM(a, nullptr, nullptr);
      Area<4> st;
      // Keeps the second argument between 1 and 49: 1, 6, 7 and 23 go through as they are, and
      // every other number in the list, such as 127 or -1, is replaced by 1.
      GetISPStatus(st.i32(), a > 0 && a < 50 ? a : 1);
      EXPECT_GUARDED(st, "GetISPStatus");
      GetISPStatus(nullptr, 1);
    }
    // Out-of-range addresses and values only: registers 0-127, cells 0-255, tags 0-127.
    for (int32_t a : {-2147483647 - 1, -1, 128, 256, 2147483647}) {
      // The value 0 is valid, so only the address can be the reason for refusal. The EEPROM call
      // below uses a valid cell and value in the same way and varies only the tag.
      EXPECT_NE(PutVarToFPGA(a, 0), 1) << a;
      EXPECT_NE(PutVarToEEPROM(0, a, 0), 1) << a;
    }
    // 128 is missing from this list on purpose: it is beyond the registers and tags, but a valid
    // cell, and the erase would really take place.
    for (int32_t a : {-2147483647 - 1, -1, 256, 2147483647}) {
      EXPECT_NE(PutVarToEEPROM(a, 0, 0), 1) << a;
      EXPECT_NE(NVEraseUnit(a), 1) << a;
    }
    // Here address, cell and tag are all 0 and valid, so the value alone must cause the refusal.
    // 256 is the first that does not fit a byte.
    for (int32_t v : {-2147483647 - 1, -1, 256, 2147483647}) {
      EXPECT_NE(PutVarToFPGA(0, v), 1) << v;
      EXPECT_NE(PutVarToEEPROM(0, 0, v), 1) << v;
    }
    EXPECT_NE(SendISPByte(0, 0), 1);
  });
  add("port management and versions", [](const Inputs&) {
    for (int32_t ms : {-2147483647 - 1, -1, 0, 1}) ChangeGetSleepTime(ms);
    // Leaves the sleep time at 1 even if the list above is changed to end on another value.
    ChangeGetSleepTime(1);
    FlushPort();
    GetComport();
    GetCommType();
    Area<64> v;
    CommVelmoVersion(v.text());
    EXPECT_GUARDED(v, "CommVelmoVersion");
    Area<32> t;
    CommVelmoCompileTime(t.text());
    EXPECT_GUARDED(t, "CommVelmoCompileTime");
    Area<64> b;
    CommBreloVersion(b.text());
    EXPECT_GUARDED(b, "CommBreloVersion");
    CommVelmoVersion(nullptr);
    CommVelmoCompileTime(nullptr);
    CommBreloVersion(nullptr);
    Area<4> f1, f2;
    CommQuorixFPGAVersion(f1.i32(), f2.i32());
    EXPECT_GUARDED(f1, "CommQuorixFPGAVersion first");
    EXPECT_GUARDED(f2, "CommQuorixFPGAVersion second");
    CommQuorixFPGAVersion(nullptr, nullptr);
    Area<4> n;
    GetMaxNumQuorixAxes(n.i32());
    EXPECT_GUARDED(n, "GetMaxNumQuorixAxes");
    GetMaxNumQuorixAxes(nullptr);
  });
  add("fieldbus without a motion library", [](const Inputs&) {
    const std::string longIp(10240, '1');
    // The last address has the right form, but each part is above 255.
    const char* ips[] = {nullptr, "", "\xE9\xFF", longIp.c_str(), "999.999.999.999"};
    for (const char* ip : ips) {
      for (int32_t n : {-2147483647 - 1, -1, 0, 64, 2147483647}) {
        Area<4> q, code;
        Area<120> message;
        *q.i32() = n;
        InitQuorix(n, n, 1, ip, n, q.i32(), code.i32(), message.text());
        EXPECT_GUARDED(q, "InitQuorix version");
        EXPECT_GUARDED(code, "InitQuorix code");
        EXPECT_GUARDED(message, "InitQuorix message");
        InitQuorix(n, n, 0, ip, n, nullptr, nullptr, nullptr);
        // Closes after each pair of attempts, so the next address and number do not start from
        // what the previous ones left open.
        KillQuorix();
      }
    }
  });
  return cases;
}

class HostileCallers : public ::testing::TestWithParam<bool> {
 protected:
  // Must differ from every port number the cases pass to the UsePort calls, or one of them could
  // take over the link of the run.
  static constexpr int32_t kPort = 9;

  void SetUp() override {
    // Both libraries keep state for the whole process, so it is cleared here as well as in
    // TearDown, in case an earlier test left some behind.
    velmo::comm::ResetCommState();
    velmo::ResetLibrary();
    velmo::platform::SetPauseDivisor(1000);
    // The motion library is looked for where the environment says; the test
    // leaves it unset, so the fieldbus calls fail as on a machine without one.
    if (GetParam()) {
      drive_ = std::make_unique<velmo::sim::Drive>();
      drive_->SetEepromDelayMs(0);
      // The drive has to be in place before the port is opened, because InitComPort looks for it
      // at kPort.
      velmo::sim::UseInProcessDrive(*drive_, kPort);
      ASSERT_EQ(InitComPort(kPort, 19200), 1);
    }
  }
  void TearDown() override {
    // The port is moved off kPort and the fieldbus closed while the drive still exists. Only then
    // is the drive removed. The object itself goes later, when the fixture is destroyed.
    InitComPort(0, 19200);
    KillQuorix();
    velmo::sim::RemoveInProcessDrive();
    // The divisor is global, so leaving it at 1000 would shorten the pauses of later tests in the
    // same program.
    velmo::platform::SetPauseDivisor(1);
    velmo::comm::ResetCommState();
    velmo::ResetLibrary();
  }

  // Runs each case; the link is opened again after one that may have closed it.
  void RunAll(const std::vector<Case>& cases) {
    // The folder lives until all cases are done, so files made by one case are visible to the
    // next.
    velmo::testing::TempFolder dir("velmo-hostile");
    // ASSERT leaves only this function, which is why it returns void. The calling test carries on
    // with its own checks, but is already marked as failed.
    ASSERT_TRUE(dir.Ready());
    const Inputs in(dir);
    for (const Case& c : cases) {
      // Adds the case name to every failure reported inside the call, as the lambdas themselves do
      // not say which case they belong to.
      SCOPED_TRACE(c.exportName);
      c.call(in);
      // Several cases call the port functions with other numbers. Reopening here keeps the later
      // cases on the virtual drive, where they would otherwise quietly run without a link.
      if (GetParam() && GetComport() != kPort) {
        ASSERT_EQ(InitComPort(kPort, 19200), 1);
      }
    }
  }

  std::unique_ptr<velmo::sim::Drive> drive_;
};

// After all of it the library still answers sensibly.
TEST_P(HostileCallers, VelmoExportsStayInsideTheirAreas) {
  RunAll(VelmoCases());
  // The offline node is set up before it is selected and written, so the check does not depend on
  // the models and modes the hostile cases left behind.
  ASSERT_EQ(SetupOfflineNode_Velmo(2), 1);
  ASSERT_EQ(SetNode_Velmo(2), 1);
  ASSERT_EQ(PutVariable_Velmo("KVP", 0.08), 1);
  double v = 0;
  ASSERT_EQ(GetVariable_Velmo("KVP", &v), 1);
  // The tolerance accepts 0.079 to 0.081, which leaves room for a value stored in coarser steps
  // than a double.
  EXPECT_NEAR(v, 0.08, 1e-3);
  if (GetParam()) {
    ASSERT_EQ(SetNode_Velmo(0), 1);
    int32_t model = 0;
    EXPECT_EQ(GetModelOnline_Velmo(&model), 1);
    // model starts at 0, so 28 can only come from the virtual drive, which shows that the link
    // still works after every case.
    EXPECT_EQ(model, 28);
  }
}

TEST_P(HostileCallers, CommVelmoExportsStayInsideTheirAreas) {
  RunAll(CommVelmoCases());
  if (GetParam()) {
    int32_t value = -1;
    // The second output may be null on a successful read too, not only on the refused ones above.
    EXPECT_EQ(GetVarFromFPGA(30, &value, nullptr), 1);
    EXPECT_EQ(PutVarToEEPROM(10, 30, 7), 1);
    // -1 lies outside the valid tags and values, so both must really have been written for the
    // checks on 30 and 7 to pass.
    int32_t tag = -1, data = -1;
    EXPECT_EQ(GetVarFromEEPROM(10, &tag, &data), 1);
    EXPECT_EQ(tag, 30);
    EXPECT_EQ(data, 7);
  }
}

// Each test runs twice, first without a link and then with the virtual drive. The names given here
// become the end of the test name, so either run can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Link, HostileCallers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("VirtualDrive") : std::string("NoLink");
                         });

}  // namespace
