#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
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
