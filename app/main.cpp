#include <QApplication>
#include <QDialog>
#include <clocale>

#include "platform/CommStatus.h"
#include "platform/Signals.h"

int main(int argc, char* argv[])
{
    IgnoreSigpipe();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Orvanta Corporation");
    QCoreApplication::setApplicationName("ZOKT");
    // Qt takes the user's locale for everything; numbers in files and on the wire never do.
    std::setlocale(LC_NUMERIC, "C");

    QDialog dialog;
    dialog.setWindowTitle("ZOKT");
    dialog.exec();
    return g_nCommStatus.load();
}
