// CVelmo: every method converts its arguments, calls one Velmo export and
// converts the results back. The object holds no drive state: all objects of
// a process share Velmo's image, node records and link.
#include "velmo_object.h"

#include <ole2.h>
#include <oleauto.h>

#include <cstdint>
#include <new>

#include "VelmoCom.h"
#include "conversions.h"
#include "dispatch.h"
#include "module.h"
#include "velmo.h"
#include "velmo_status.h"

namespace velmocom {
namespace {

// Folds the null tests of the pointers into one result, whatever their types. Methods call it
// before touching an output, so a null pointer ends in E_POINTER with nothing written and no
// export called.
template <typename... Out>
bool AnyNull(Out*... out) {
  return ((out == nullptr) || ...);
}

// The unit text of GetParmMeanRMS lives in one area of the server.
TextArea<24> g_mean_rms_unit;

}  // namespace

// A BSTR argument converted into the ANSI text `local`; a failed conversion
// ends the method with its HRESULT.
#define VELMOCOM_ANSI(local, bstr)                                  \
  AnsiText local;                                                   \
  if (const HRESULT local##_hr = local.Assign(bstr); FAILED(local##_hr)) \
  return local##_hr

class CVelmo final : public IVelmo4 {
 public:
  // The outer unknown is stored without AddRef: the aggregator owns this object, and a counted
  // reference back to it would keep both alive for good. ObjectCreated is paired with
  // ObjectDestroyed in the destructor, so the module count also stays right when Init fails.
  explicit CVelmo(IUnknown* outer) : inner_(this), outer_(outer ? outer : &inner_) { ObjectCreated(); }
  ~CVelmo() {
    if (type_info_) type_info_->Release();
    ObjectDestroyed();
  }
  CVelmo(const CVelmo&) = delete;
  CVelmo& operator=(const CVelmo&) = delete;

  // Must succeed before the object is handed out, because the IDispatch methods rely on type_info_
  // being set. CreateVelmo calls it once, right after construction.
  HRESULT Init() { return VelmoTypeInfo(&type_info_); }
  // The pointer an aggregator must hold; the object's own QueryInterface would lead back to the
  // aggregator.
  IUnknown* Inner() { return &inner_; }

  // --- IUnknown: delegated to the controlling unknown ---
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override { return outer_->QueryInterface(riid, object); }
  STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

  // --- IDispatch: from the type library ---
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    type_info_->AddRef();
    *info = type_info_;
    return S_OK;
  }
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    return DispGetIDsOfNames(type_info_, names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* bad_argument) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    // The instance has to be the IVelmo4 pointer, because type_info_ describes that interface and
    // the call goes through its vtable.
    return InvokeFromTypeInfo(type_info_, static_cast<IVelmo4*>(this), id, flags, params, result, exception,
                              bad_argument);
  }

  // --- IVelmo ---
  STDMETHODIMP GetDLLVersion(BSTR* dllversion) override {
    if (!dllversion) return E_POINTER;
    TextArea<64> text;
    DLLVersion_Velmo(text.text);
    return ToBstr(text, dllversion);
  }
  STDMETHODIMP UseComPort(INT port, INT baud, INT type, INT nodeNumber, INT controller, INT* quorixVersion,
                          INT* stat) override {
    if (!stat) return E_POINTER;
    *stat = ::UsePort(port, baud, type, nodeNumber, controller, quorixVersion);
    return S_OK;
  }
  STDMETHODIMP GetVarNum(INT* num) override {
    if (!num) return E_POINTER;
    *num = GetVarNum_Velmo();
    return S_OK;
  }
  STDMETHODIMP GetVarName(INT idx, BSTR* varname, INT* stat) override {
    if (AnyNull(varname, stat)) return E_POINTER;
    *varname = nullptr;
    TextArea<24> name;
    *stat = GetVarName_Velmo(idx, name.text) ? VELMO_SUCCESS : 0;
    return *stat == VELMO_SUCCESS ? ToBstr(name, varname) : S_OK;
  }
  STDMETHODIMP GetStdVarName(BSTR vname, BSTR* varname, INT* stat) override {
    if (AnyNull(varname, stat)) return E_POINTER;
    *varname = nullptr;
    VELMOCOM_ANSI(given, vname);
    TextArea<24> name;
    *stat = GetStdVarName_Velmo(given.c_str(), name.text) ? VELMO_SUCCESS : 0;
    return *stat == VELMO_SUCCESS ? ToBstr(name, varname) : S_OK;
  }
  STDMETHODIMP CKLogicVersion(INT* yesno, INT* stat) override {
    if (AnyNull(yesno, stat)) return E_POINTER;
    std::uint8_t answer = 0;
    *stat = CKLogicVersion_Velmo(&answer);
    *yesno = answer;
    return S_OK;
  }
  STDMETHODIMP CKModel(INT* stat) override { return Status(stat, CKModel_Velmo()); }
  STDMETHODIMP GetModel(INT* model, INT* stat) override {
    if (AnyNull(model, stat)) return E_POINTER;
    return Status(stat, GetModel_Velmo(model));
  }
  STDMETHODIMP SetModel(INT model, INT* stat) override { return Status(stat, SetModel_Velmo(model)); }
  STDMETHODIMP GetModelOnline(INT* model, INT* stat) override {
    if (AnyNull(model, stat)) return E_POINTER;
    return Status(stat, GetModelOnline_Velmo(model));
  }
  STDMETHODIMP GetModeOnline(INT* mode, INT* stat) override {
    if (AnyNull(mode, stat)) return E_POINTER;
    return Status(stat, GetModeOnline_Velmo(mode));
  }
  STDMETHODIMP SetOpModeOnline(INT opmode, INT* stat) override {
    return Status(stat, SetOpModeOnline_Velmo(opmode));
  }
  STDMETHODIMP GetMode(INT* mode, INT* stat) override {
    if (AnyNull(mode, stat)) return E_POINTER;
    return Status(stat, GetMode_Velmo(mode));
  }
  STDMETHODIMP SetOpMode(INT opmode, INT* stat) override { return Status(stat, SetOpMode_Velmo(opmode)); }
  STDMETHODIMP GetSetupS21(INT* setup1, INT* stat) override {
    if (AnyNull(setup1, stat)) return E_POINTER;
    return Status(stat, GetSetupS21_Velmo(setup1));
  }
  STDMETHODIMP SetSetupS21(INT setup1, INT* stat) override { return Status(stat, SetSetupS21_Velmo(setup1)); }
  STDMETHODIMP GetVariableOnline(BSTR varname, DOUBLE* val, INT* stat) override {
    if (AnyNull(val, stat)) return E_POINTER;
    VELMOCOM_ANSI(name, varname);
    return Status(stat, GetVariableOnline_Velmo(name.c_str(), val));
  }
  STDMETHODIMP PutVariableOnline(BSTR varname, DOUBLE val, INT* stat) override {
    if (!stat) return E_POINTER;
    VELMOCOM_ANSI(name, varname);
    return Status(stat, PutVariableOnline_Velmo(name.c_str(), val));
  }
  STDMETHODIMP GetVariable(BSTR varname, DOUBLE* val, INT* stat) override {
    if (AnyNull(val, stat)) return E_POINTER;
    VELMOCOM_ANSI(name, varname);
    return Status(stat, GetVariable_Velmo(name.c_str(), val));
  }
  STDMETHODIMP PutVariable(BSTR varname, DOUBLE val, INT* stat) override {
    if (!stat) return E_POINTER;
    VELMOCOM_ANSI(name, varname);
    return Status(stat, PutVariable_Velmo(name.c_str(), val));
  }
  STDMETHODIMP GetVarProperty(BSTR varname, INT* datatype, DOUBLE* min, DOUBLE* max, DOUBLE* def, BSTR* unit,
                              INT* stat) override {
    if (AnyNull(datatype, min, max, def, unit, stat)) return E_POINTER;
    *unit = nullptr;
    VELMOCOM_ANSI(name, varname);
    TextArea<24> text;
    *stat = GetProp_Velmo(name.c_str(), datatype, min, max, def, text.text);
    return ToBstr(text, unit);
  }
  STDMETHODIMP VarReadOnly(BSTR varname, INT* readonly, INT* stat) override {
    return Flag(varname, readonly, stat, ReadOnly_Velmo);
  }
  STDMETHODIMP VarForUser(BSTR varname, INT* foruse, INT* stat) override {
    return Flag(varname, foruse, stat, ForUser_Velmo);
  }
  STDMETHODIMP VarUserNVPara(BSTR varname, INT* nvpara, INT* stat) override {
    return Flag(varname, nvpara, stat, UserNVPara_Velmo);
  }
  STDMETHODIMP VarMfgNVPara(BSTR varname, INT* nvpara, INT* stat) override {
    return Flag(varname, nvpara, stat, MfgNVPara_Velmo);
  }
  STDMETHODIMP VarStatVar(BSTR varname, INT* statvar, INT* stat) override {
    return Flag(varname, statvar, stat, StatVar_Velmo);
  }
  STDMETHODIMP VarTQKSelect(BSTR varname, INT* tqksel, INT* stat) override {
    return Flag(varname, tqksel, stat, TQKSelect_Velmo);
  }
  STDMETHODIMP VarEnabledUnchange(BSTR varname, INT* enunchange, INT* stat) override {
    return Flag(varname, enunchange, stat, EnabledUnchange_Velmo);
  }
  STDMETHODIMP GetValStr(BSTR varname, INT val, BSTR* valstr, INT* stat) override {
    if (AnyNull(valstr, stat)) return E_POINTER;
    *valstr = nullptr;
    VELMOCOM_ANSI(name, varname);
    TextArea<226> text;
    *stat = GetValStr_Velmo(name.c_str(), val, text.text) ? VELMO_SUCCESS : 0;
    return *stat == VELMO_SUCCESS ? ToBstr(text, valstr) : S_OK;
  }
  STDMETHODIMP GetIdxStr(BSTR varname, INT idx, BSTR* valstr, INT* stat) override {
    if (AnyNull(valstr, stat)) return E_POINTER;
    *valstr = nullptr;
    VELMOCOM_ANSI(name, varname);
    TextArea<226> text;
    *stat = GetIdxStr_Velmo(name.c_str(), idx, text.text) ? VELMO_SUCCESS : 0;
    return *stat == VELMO_SUCCESS ? ToBstr(text, valstr) : S_OK;
  }
  STDMETHODIMP GetValIdx(BSTR varname, INT val, INT* idx) override {
    if (!idx) return E_POINTER;
    VELMOCOM_ANSI(name, varname);
    std::int32_t word = 0;
    *idx = GetValIdx_Velmo(name.c_str(), val, &word);
    return S_OK;
  }
  STDMETHODIMP GetIdxVal(BSTR varname, INT idx, INT* val) override {
    if (!val) return E_POINTER;
    VELMOCOM_ANSI(name, varname);
    std::int32_t word = 0;
    *val = GetIdxVal_Velmo(name.c_str(), idx, &word);
    return S_OK;
  }
  STDMETHODIMP RDFromDriveUser(INT* stat) override { return Status(stat, RDFromDriveUser_Velmo()); }
  STDMETHODIMP RDFromDriveMfg(INT* stat) override { return Status(stat, RDFromDriveMfg_Velmo()); }
  STDMETHODIMP WRToDriveUser(INT* stat) override { return Status(stat, WRToDriveUser_Velmo()); }
  STDMETHODIMP WRToDriveMfg(INT* stat) override { return Status(stat, WRToDriveMfg_Velmo()); }
  STDMETHODIMP RDFromNVUser(INT* stat) override { return Status(stat, RDFromNVUser_Velmo()); }
  STDMETHODIMP RDFromNVMfg(INT* stat) override { return Status(stat, RDFromNVMfg_Velmo()); }
  STDMETHODIMP WRToNVUser(INT* stat) override { return Status(stat, WRToNVUser_Velmo()); }
  STDMETHODIMP WRToNVMfg(INT* stat) override { return Status(stat, WRToNVMfg_Velmo()); }
  STDMETHODIMP RDFromFileUser(BSTR filename, INT* stat) override { return File(filename, stat, RDFromFileUser_Velmo); }
  STDMETHODIMP RDFromFileMfg(BSTR filename, INT* stat) override { return File(filename, stat, RDFromFileMfg_Velmo); }
  STDMETHODIMP WRToFileUser(BSTR filename, INT* stat) override { return File(filename, stat, WRToFileUser_Velmo); }
  STDMETHODIMP WRToFileMfg(BSTR filename, INT* stat) override { return File(filename, stat, WRToFileMfg_Velmo); }
  STDMETHODIMP ErrorMessage(INT errcode, BSTR* errmsg) override {
    if (!errmsg) return E_POINTER;
    TextArea<120> text;
    ErrorMessage_Velmo(errcode, text.text);
    return ToBstr(text, errmsg);
  }
  STDMETHODIMP LoadShowData(INT* stat) override { return Status(stat, LoadShowData_TQKMDB()); }
  STDMETHODIMP GetMotorData(BSTR varname, BSTR* strval, INT* stat) override {
    return MotorText(varname, strval, stat, GetMotorData_TQKMDB);
  }
  STDMETHODIMP GetDataUnit(BSTR varname, BSTR* unint, INT* stat) override {
    return MotorText(varname, unint, stat, GetDataUnit_TQKMDB);
  }
  STDMETHODIMP ChangeGetSleepTime(INT tm) override {
    ChangeGetSleepTime_Velmo(tm);
    return S_OK;
  }
  STDMETHODIMP ReadUnitFPGA(INT addr, INT* val, INT* stat) override {
    if (AnyNull(val, stat)) return E_POINTER;
    return Status(stat, ReadUnitFPGA_Velmo(addr, val));
  }
  STDMETHODIMP WriteUnitFPGA(INT addr, INT val, INT* stat) override {
    return Status(stat, WriteUnitFPGA_Velmo(addr, val));
  }
  STDMETHODIMP ReadUnitEEPROM(INT addr, INT* addrFPGA, INT* val, INT* stat) override {
    if (AnyNull(addrFPGA, val, stat)) return E_POINTER;
    return Status(stat, ReadUnitEEPROM_Velmo(addr, addrFPGA, val));
  }
  STDMETHODIMP WriteUnitEEPROM(INT addr, INT addrFPGA, INT val, INT* stat) override {
    return Status(stat, WriteUnitEEPROM_Velmo(addr, addrFPGA, val));
  }
  STDMETHODIMP GetParmMeanRMS(BSTR varname, INT ct, DOUBLE* mval, DOUBLE* rval, BSTR* unit, INT* stat) override {
    if (AnyNull(mval, rval, unit, stat)) return E_POINTER;
    *unit = nullptr;
    VELMOCOM_ANSI(name, varname);
    // Cleared first, so that a failed call never hands back an earlier unit.
    g_mean_rms_unit = {};
    *stat = GetParmMeanRMS_Velmo(name.c_str(), ct, mval, rval, g_mean_rms_unit.text);
    return ToBstr(g_mean_rms_unit, unit);
  }
  STDMETHODIMP ReadTQK(BSTR varname, DOUBLE* val, INT* stat) override {
    if (AnyNull(val, stat)) return E_POINTER;
    VELMOCOM_ANSI(name, varname);
    return Status(stat, Read_TQK(name.c_str(), val));
  }
  STDMETHODIMP WriteTQK(BSTR varname, DOUBLE val, INT* stat) override {
    if (!stat) return E_POINTER;
    VELMOCOM_ANSI(name, varname);
    return Status(stat, Write_TQK(name.c_str(), val));
  }
  STDMETHODIMP SetDefaultUser(INT* stat) override { return Status(stat, SetDefaultUser_Velmo()); }
  STDMETHODIMP SetDefaultMfg(INT* stat) override { return Status(stat, SetDefaultMfg_Velmo()); }
  STDMETHODIMP SetNode(INT node, INT* stat) override {
    return Status(stat, SetNode_Velmo(static_cast<std::uint32_t>(node)));
  }
  STDMETHODIMP GetModeOnline_GUI(INT* mode, INT* stat) override {
    if (AnyNull(mode, stat)) return E_POINTER;
    return Status(stat, GetModeOnline_GUI_Velmo(mode));
  }
  STDMETHODIMP GetStringOnline(BSTR varname, BSTR* stringname, INT* stat) override {
    if (AnyNull(stringname, stat)) return E_POINTER;
    *stringname = nullptr;
    VELMOCOM_ANSI(name, varname);
    TextArea<24> work;
    TextArea<25> text;
    *stat = GetStringOnline_Velmo(name.c_str(), work.text, text.text);
    return ToBstr(text, stringname);
  }
  STDMETHODIMP PutStringOnline(BSTR varname, BSTR stringname, INT* stat) override {
    if (!stat) return E_POINTER;
    VELMOCOM_ANSI(name, varname);
    VELMOCOM_ANSI(text, stringname);
    return Status(stat, PutStringOnline_Velmo(name.c_str(), text.c_str()));
  }
  STDMETHODIMP SetupOfflineNode(INT node, INT* stat) override { return Status(stat, SetupOfflineNode_Velmo(node)); }
  STDMETHODIMP CloseComPort(INT* stat) override { return Status(stat, ::ClosePort()); }
  STDMETHODIMP GetBreloVersion(BSTR* breloversion) override {
    if (!breloversion) return E_POINTER;
    TextArea<64> text;
    BreloVersion_Velmo(text.text);
    return ToBstr(text, breloversion);
  }
  STDMETHODIMP SetDriveType(INT drivetype, INT* stat) override { return Status(stat, SetDriveType_Velmo(drivetype)); }
  STDMETHODIMP GetDriveType(INT* drivetype, INT* stat) override {
    if (AnyNull(drivetype, stat)) return E_POINTER;
    return Status(stat, GetDriveType_Velmo(drivetype));
  }
  STDMETHODIMP GetMaxQuorixNodes(INT* maxnodes, INT* stat) override {
    if (AnyNull(maxnodes, stat)) return E_POINTER;
    return Status(stat, GetMaxNumQuorixAxes_Velmo(maxnodes));
  }
  STDMETHODIMP GetFaultHistory(INT historyEntry, INT index, BYTE* fault, INT* stat) override {
    if (AnyNull(fault, stat)) return E_POINTER;
    return Status(stat, GetFaultHistory_Velmo(historyEntry, index, fault));
  }

  // --- IVelmo2, IVelmo3: the fieldbus controller by network address ---
  STDMETHODIMP UseComPort2(INT port, INT baud, INT type, INT nodeNumber, INT controller, BSTR ipAddress, INT ipPort,
                           INT* stat) override {
    if (!stat) return E_POINTER;
    VELMOCOM_ANSI(address, ipAddress);
    // The sixth argument is a fixed 1 that the client cannot choose; UseComPort3 passes the same.
    return Status(stat, ::UsePort2(port, baud, type, nodeNumber, controller, 1, address.c_str(), ipPort));
  }
  STDMETHODIMP UseComPort3(INT port, INT baud, INT type, INT nodeNumber, INT controller, BSTR ipAddress, INT ipPort,
                           INT* quorixVersion, LONG* errorCode, BSTR* ErrorMessage, INT* stat) override {
    if (AnyNull(errorCode, ErrorMessage, stat)) return E_POINTER;
    *ErrorMessage = nullptr;
    VELMOCOM_ANSI(address, ipAddress);
    // A local of the export's type, since LONG and std::int32_t are distinct types on Windows and
    // a LONG pointer would not convert.
    std::int32_t code = 0;
    // UsePort3 hands its message area down as 120 bytes: the area is that size.
    TextArea<120> message;
    *stat = ::UsePort3(port, baud, type, nodeNumber, controller, 1, address.c_str(), ipPort, quorixVersion, &code,
                       message.text);
    *errorCode = code;
    // The message depends on code, not on stat: with code 0 ErrorMessage stays null, otherwise it
    // is a string, possibly empty.
    return code != 0 ? ToBstr(message, ErrorMessage) : S_OK;
  }

  // --- IVelmo4: these give the status also as their HRESULT (1 is S_FALSE) ---
  STDMETHODIMP HandleISCFile(BSTR filename, INT operation, LONGLONG hWnd, INT* stat) override {
    // StatusResult writes through stat without a check, so each method that uses it has to test
    // the pointer first.
    if (!stat) return E_POINTER;
    VELMOCOM_ANSI(name, filename);
    return StatusResult(stat, HandleISCFile_Velmo(name.c_str(), operation, hWnd));
  }
  STDMETHODIMP EraseFlash(INT* stat) override {
    if (!stat) return E_POINTER;
    return StatusResult(stat, EraseFlash_Velmo());
  }
  STDMETHODIMP ConfigFlash(INT* stat) override {
    if (!stat) return E_POINTER;
    return StatusResult(stat, ConfigFlash_Velmo());
  }
  STDMETHODIMP ParamSupportedByVersion(BSTR name, BSTR verLW, INT onlineVer, INT node, INT* isSupported,
                                       INT* stat) override {
    if (AnyNull(isSupported, stat)) return E_POINTER;
    VELMOCOM_ANSI(variable, name);
    VELMOCOM_ANSI(version, verLW);
    // Preset to 0, so isSupported reads 0 whenever the export does not set it, even if the status
    // is a failure.
    std::uint8_t supported = 0;
    const std::int32_t code =
        ParamSupportedByVersion_Velmo(variable.c_str(), version.c_str(), onlineVer, node, &supported);
    *isSupported = supported;
    return StatusResult(stat, code);
  }
  STDMETHODIMP GetParamEnabled(BSTR name, INT node, INT* isEnabled, INT* stat) override {
    if (AnyNull(isEnabled, stat)) return E_POINTER;
    VELMOCOM_ANSI(variable, name);
    return StatusResult(stat, GetParamEnabled_Velmo(variable.c_str(), node, isEnabled));
  }
  STDMETHODIMP GetParamStaticOrDynamic(BSTR name, INT* type, INT* stat) override {
    if (AnyNull(type, stat)) return E_POINTER;
    VELMOCOM_ANSI(variable, name);
    return StatusResult(stat, GetParamStaticOrDynamic_Velmo(variable.c_str(), type));
  }
  // Goes through Status, so unlike the methods around it the HRESULT is S_OK and the code is only
  // in stat.
  STDMETHODIMP SetParamsArray(INT* stat) override { return Status(stat, SetParamsArray_Velmo()); }
  STDMETHODIMP HandleI00File(BSTR filename, INT operation, LONGLONG hWnd, INT* stat) override {
    if (!stat) return E_POINTER;
    VELMOCOM_ANSI(name, filename);
    return StatusResult(stat, HandleI00File_Velmo(name.c_str(), operation, hWnd));
  }
  // Only an answer of exactly 1 counts as yes; each other value becomes 0. The HRESULT is S_OK
  // here too.
  STDMETHODIMP IsFileBiqCoef(INT* stat) override { return Status(stat, IsFileBiqCoef_Velmo() == 1 ? 1 : 0); }

 private:
  // The non-delegating unknown: the object's own identity and reference
  // count, which an aggregator holds.
  class InnerUnknown final : public IUnknown {
   public:
    // A plain back pointer: this object is a member of its owner, so it cannot outlive it and
    // needs no reference to it.
    explicit InnerUnknown(CVelmo* owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
      if (!object) return E_POINTER;
      *object = nullptr;
      // IUnknown is the one interface answered with this object itself. COM identity needs the
      // same pointer each time, and an aggregator needs a pointer that does not delegate back to
      // it.
      if (IsEqualIID(riid, IID_IUnknown)) {
        *object = static_cast<IUnknown*>(this);
      } else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IVelmo) || IsEqualIID(riid, IID_IVelmo2) ||
                 IsEqualIID(riid, IID_IVelmo3) || IsEqualIID(riid, IID_IVelmo4)) {
        *object = static_cast<IVelmo4*>(owner_);
      } else {
        return E_NOINTERFACE;
      }
      // Counts through the pointer being returned, so the reference lands where its Release will
      // go: on refs_ for IUnknown, and on the outer object for IVelmo4 when aggregated.
      static_cast<IUnknown*>(*object)->AddRef();
      return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    STDMETHODIMP_(ULONG) Release() override {
      const LONG left = InterlockedDecrement(&refs_);
      // Deleting the owner destroys this member object as well, refs_ included; hence the result
      // is taken from the local and no member is touched afterwards.
      if (left == 0) delete owner_;
      return static_cast<ULONG>(left);
    }

   private:
    CVelmo* owner_;
    // Starts with the reference of creation, which CreateVelmo gives up at its end.
    LONG refs_ = 1;
  };

  static HRESULT Status(INT* stat, std::int32_t code) {
    if (!stat) return E_POINTER;
    *stat = code;
    return S_OK;
  }
  static HRESULT StatusResult(INT* stat, std::int32_t code) {
    *stat = code;
    return static_cast<HRESULT>(code);
  }
  static HRESULT Flag(BSTR varname, INT* flag, INT* stat, std::uint8_t (*query)(const char*, std::uint8_t*)) {
    if (AnyNull(flag, stat)) return E_POINTER;
    VELMOCOM_ANSI(name, varname);
    std::uint8_t value = 0;
    if (query(name.c_str(), &value)) {
      *flag = value;
      *stat = VELMO_SUCCESS;
    } else {
      *stat = 0;
    }
    return S_OK;
  }
  static HRESULT File(BSTR filename, INT* stat, std::int32_t (*operation)(const char*)) {
    if (!stat) return E_POINTER;
    VELMOCOM_ANSI(name, filename);
    return Status(stat, operation(name.c_str()));
  }
  static HRESULT MotorText(BSTR varname, BSTR* text, INT* stat, std::int32_t (*operation)(const char*, char*)) {
    if (AnyNull(text, stat)) return E_POINTER;
    *text = nullptr;
    VELMOCOM_ANSI(name, varname);
    TextArea<60> area;
    *stat = operation(name.c_str(), area.text);
    return ToBstr(area, text);
  }

  InnerUnknown inner_;
  IUnknown* outer_;
  ITypeInfo* type_info_ = nullptr;
};

#undef VELMOCOM_ANSI

HRESULT CreateVelmo(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An aggregator may only ask for IUnknown at creation: that is the inner unknown it must keep,
  // while another interface would delegate its calls back to the aggregator.
  if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  CVelmo* velmo = new (std::nothrow) CVelmo(outer);
  if (!velmo) return E_OUTOFMEMORY;
  IUnknown* inner = velmo->Inner();
  HRESULT hr = velmo->Init();
  // On success the inner count is 2 after this line, and the release below brings it to 1, the
  // client's. After a failure the release brings it to 0 and deletes the object.
  if (SUCCEEDED(hr)) hr = inner->QueryInterface(riid, object);
  inner->Release();  // the reference of creation; the object goes when hr failed
  return hr;
}

}  // namespace velmocom
