// Resource identifiers of the Windows front end: the artwork, and the
// controls and menu items of each window under the names their windows give
// them. Read by the resource compiler too: #defines only.
#pragma once

#define IDI_APP 1

// Status icons (ImageList1), by set status.
#define IDI_STATUS_NEVER 101
#define IDI_STATUS_MISSING 102
#define IDI_STATUS_NOTCURRENT 103
#define IDI_STATUS_CURRENT 104
// Menu icons (ImageList3).
#define IDI_MENU_RUN 111
#define IDI_MENU_ADD 112
#define IDI_MENU_EDIT 113
#define IDI_MENU_REMOVE 114
#define IDI_MENU_EXPLORE 115
// Pictures of the main window.
#define IDI_FOLDER_WARNING 121
#define IDI_RUN_ALL 122
#define IDI_HELP 123
#define IDI_EXIT 124
#define IDB_BANNER 131
#define IDB_BANNER_2X 132

// TForm1
#define IDC_Image1 1001
#define IDC_Image2 1002
#define IDC_GroupBox1 1003
#define IDC_ListView1 1004
#define IDC_Label1 1005
#define IDC_StatusBar1 1006
#define IDC_BitBtn1 1007
#define IDC_BitBtn3 1008
#define IDC_BitBtn4 1009
// PopupMenu1
#define IDM_Runset1 1101
#define IDM_Addtask1 1102
#define IDM_Edittask1 1103
#define IDM_Removetask1 1104
#define IDM_ExploreSourceDirectory1 1105
#define IDM_ExploreDestinationDirectory1 1106

// TForm2
#define IDC_Label1_Editor 2001
#define IDC_Edit1 2002
#define IDC_Label2 2003
#define IDC_Edit2 2004
#define IDC_Button1 2005
#define IDC_Label5 2006
#define IDC_Edit3 2007
#define IDC_Button2 2008
#define IDC_Label4 2009
#define IDC_ComboBox1 2010
#define IDC_Label3 2011
#define IDC_ComboBox2 2012
#define IDC_Button3 2013
#define IDC_Button4 2014

// TForm5
#define IDC_Button1_Help 5001
#define IDC_PageControl1 5002
#define IDC_RichEdit1 5003
#define IDC_Memo1 5004
