#pragma once
// The run window's controls, identified by their names: the window's tests
// and the keyboard drive find each control by these identifiers.
namespace arvento::win32::run_ids {

enum : int {
    Label6 = 1001,
    Label9,
    ListBox1,
    Label10,
    GroupBox2,
    Label3,
    Label4,
    ProgressBar1,
    Label5,
    Label7,
    Label8,
    Label11,
    Label12,
    ProgressBar2,
    Button4,
    Button1,
    Button3,
    // Below the specified controls: a drive that hangs, and the run report.
    WaitingLabel,
    ReportLabel,
    ReportList,
};

} // namespace arvento::win32::run_ids
