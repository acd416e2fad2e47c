/*
 * Drives dialogs from tests through their real widgets and saves pictures of them. A failed
 * assertion in ChooseEntry or ClickButton ends only that helper, because it returns from a void
 * function; the calling test runs on with the failure recorded. SaveDialogPicture and
 * EnterFileName report failure by their result instead, so a caller has to check it.
 */
#include "DialogTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/QtText.h"
#include "app/TemplateDialog.h"

bool SaveDialogPicture(QWidget& dialog, const std::string& strName)
{
    dialog.show();
    // Handling one event can post others, such as a further layout pass, so several rounds are
    // run. The number is fixed: nothing here checks that the layout has come to rest.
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

std::vector<std::string> ComboEntries(const QComboBox* pCombo)
{
    std::vector<std::string> vecEntries;
    for (int i = 0; i < pCombo->count(); ++i)
        vecEntries.push_back(FromQString(pCombo->itemText(i)));
    return vecEntries;
}

void ChooseEntry(QComboBox* pCombo, const char* pszText)
{
    int nIndex = pCombo->findText(QString::fromLatin1(pszText));
    ASSERT_GE(nIndex, 0) << pszText;
    pCombo->setCurrentIndex(nIndex);
}

void ClickButton(CTemplateDialog* pDialog, int nId)
{
    auto* pButton = qobject_cast<QPushButton*>(pDialog->GetDlgItem(nId));
    ASSERT_NE(pButton, nullptr) << nId;
    QTest::mouseClick(pButton, Qt::LeftButton);
}

bool EnterFileName(QFileDialog* pDialog, const QString& strName)
{
    auto* pField = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!pField)
        return false;
    QTest::mouseClick(pField, Qt::LeftButton);
    if (!QTest::qWaitFor([pField] { return pField->hasFocus(); }))
        return false;
    pField->setText(strName);
    return pField->text() == strName;
}
