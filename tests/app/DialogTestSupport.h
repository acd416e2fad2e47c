#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QFileDialog;
class CTemplateDialog;

// Shows a dialog, lets its layout settle and saves what it shows into the build folder as
// dialog-<name>.png, for a person to look at. False when the picture could not be made.
bool SaveDialogPicture(QWidget& dialog, const std::string& strName);

// The entries of a drop-down list, as Windows-1252 text.
std::vector<std::string> ComboEntries(const QComboBox* pCombo);
// Selects the entry of that text; a test failure when there is none.
void ChooseEntry(QComboBox* pCombo, const char* pszText);
// Clicks the dialog's push button of that id.
void ClickButton(CTemplateDialog* pDialog, int nId);
// Clicks into the file dialog's name field and puts the name there, as a paste would (typed
// keys would open the name completer over the dialog). The dialog's own selectFile leaves a
// field with the focus unchanged, so a driver that waited for the dialog to be active cannot
// use it. True when the field has the focus and holds the name.
bool EnterFileName(QFileDialog* pDialog, const QString& strName);
