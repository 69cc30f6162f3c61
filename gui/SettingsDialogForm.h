// The settings dialog's form, Ui_SettingsDialog, compiled from SettingsDialogForm.ui. The
// object names are the ones the dialog's slots are connected by; what a .ui cannot say
// (validators, the Tab order past the tab bar, runtime lists) is set up by SettingsDialog.

#ifndef OVRIX_SETTINGSDIALOGFORM_H
#define OVRIX_SETTINGSDIALOGFORM_H

#include "ui_SettingsDialogForm.h"

#endif // OVRIX_SETTINGSDIALOGFORM_H
