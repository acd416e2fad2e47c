#pragma once

#include <QWidget>
#include <string>

// Shows a dialog, lets its layout settle and saves what it shows into the build folder as
// dialog-<name>.png, for a person to look at. False when the picture could not be made.
bool SaveDialogPicture(QWidget& dialog, const std::string& strName);
