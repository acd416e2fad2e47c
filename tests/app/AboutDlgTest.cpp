/*
 * Checks the about box from its child widgets: the title, the icon, the texts and the OK button,
 * then closes it with a real click.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/AboutDlg.h"

TEST(AboutDlgTest, ShowsTheIconTheThreeTextsAndOk)
{
    EnsureApplication();
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About ZOKT"));
    QStringList listTexts;
    bool bIcon = false;
    for (QLabel* pLabel : dlg.findChildren<QLabel*>()) {
        // Labels with a picture count as the icon and the others as text, collected in the order
        // findChildren returns them, which the comparison below relies on.
        if (!pLabel->pixmap().isNull())
            bIcon = pLabel->pixmap().size() == QSize(32, 32);
        else
            listTexts << pLabel->text();
    }
    EXPECT_TRUE(bIcon);
    EXPECT_EQ(listTexts, (QStringList{QStringLiteral("ZOKT Version V1.2.4.5"),
                                      QStringLiteral("Orvanta Instrument Configuration Tool"),
                                      QStringLiteral("Build Number 001")}));
    auto* pOk = qobject_cast<QPushButton*>(dlg.GetDlgItem(CTemplateDialog::IDOK));
    ASSERT_NE(pOk, nullptr);
    EXPECT_EQ(pOk->text(), QStringLiteral("OK"));
    EXPECT_TRUE(pOk->isDefault());
    // The dialog must be up before the click, so a failed activation ends the test here.
    ASSERT_TRUE(ShowActive(&dlg));
    QTest::mouseClick(pOk, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}
