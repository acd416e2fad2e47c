/*
 * Shows a dialog, runs the event loop a few times and grabs it into a PNG, giving up if the
 * picture's size is not the dialog's.
 */
#include "DialogPicture.h"

#include <QCoreApplication>
#include <QPixmap>

bool SaveDialogPicture(QWidget& dialog, const std::string& strName)
{
    dialog.show();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QPixmap picture = dialog.grab();
    if (picture.isNull() || picture.size() != dialog.size())
        return false;
    std::string strPath = std::string(ZOKT_BINARY_DIR) + "/dialog-" + strName + ".png";
    return picture.save(QString::fromStdString(strPath));
}
