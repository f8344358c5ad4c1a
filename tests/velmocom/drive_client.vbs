' A script client of the automation object: opens the COM port that is
' mapped to the virtual drive (the first argument), reads a few variables
' through the retval form and ends with its failure count as exit code.
Option Explicit
Dim velmo, port, failures, stat, quorix, value, text
failures = 0

Sub Check(ok, what)
  If ok Then
    WScript.Echo "ok   " & what
  Else
    WScript.Echo "FAIL " & what
    failures = failures + 1
  End If
End Sub

port = CInt(WScript.Arguments(0))
Set velmo = CreateObject("VelmoCom.Velmo")

velmo.GetDLLVersion text
Check InStr(text, " and ") > 0, "GetDLLVersion: " & text
velmo.ErrorMessage 80009, text
Check text = "Wrong model when geting drive mode or model", "ErrorMessage 80009: " & text
stat = velmo.GetVarName(5, text)
Check stat = 1 And text = "AFBSrc", "GetVarName 5: " & stat & " " & text
text = "before"
stat = velmo.GetVarName(0, text)
Check stat = 0, "GetVarName 0: " & stat

quorix = 0
stat = velmo.UseComPort(port, 19200, 1, 0, 0, quorix)
Check stat = 1, "UseComPort " & port & ": " & stat
stat = velmo.SetNode(0)
Check stat = 1, "SetNode 0: " & stat
stat = velmo.GetModelOnline(value)
Check stat = 1 And value = 28, "GetModelOnline: " & stat & " " & value
value = Empty
stat = velmo.GetVariableOnline("LogicVer", value)
Check stat = 1 And value = 3, "GetVariableOnline LogicVer: " & stat & " " & value
value = Empty
stat = velmo.GetVariableOnline("Model", value)
Check stat = 1 And value = 28, "GetVariableOnline Model: " & stat & " " & value
value = Empty
stat = velmo.GetVariableOnline("KVP", value)
Check stat = 1 And VarType(value) = vbDouble, "GetVariableOnline KVP: " & stat & " " & value
stat = velmo.GetVariableOnline("NoSuchVariable", value)
Check stat <> 1, "GetVariableOnline NoSuchVariable: " & stat
stat = velmo.GetStringOnline("SerialNum", text)
Check stat = 1 And Len(text) > 0, "GetStringOnline SerialNum: " & stat & " " & text
stat = velmo.GetParamEnabled("ARF0", 7, value)
Check stat = 23, "GetParamEnabled ARF0 7: " & stat
stat = velmo.CloseComPort()
Check stat = 1, "CloseComPort: " & stat

WScript.Echo "velmocom script failures: " & failures
WScript.Quit failures
