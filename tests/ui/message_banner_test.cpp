/*
 * Shows a banner and clicks its OK button, once with a confirm handler and once without.
 */
#include "ui/widgets/message_banner.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(MessageBanner, ShowsTheTextAndConfirmsWithOk)
{
    MessageBanner banner;
    int confirmed = 0;
    banner.setOnConfirm([&] { ++confirmed; });
    // The tags would vanish from view if the label read them as markup.
    const QString text = QStringLiteral("Fehler beim Laden: <b>keine</b> Datei");
    banner.setText(text);
    banner.resize(500, 60);
    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));

    EXPECT_EQ(banner.text(), text);
    EXPECT_EQ(banner.findChild<QLabel*>()->textFormat(), Qt::PlainText) << "messages are never markup";
    EXPECT_EQ(banner.okButton()->text(), QStringLiteral("OK"));
    QTest::mouseClick(banner.okButton(), Qt::LeftButton);
    EXPECT_EQ(confirmed, 1);
}

TEST(MessageBanner, OkWithoutAHandlerDoesNothing)
{
    MessageBanner banner;
    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
    QTest::mouseClick(banner.okButton(), Qt::LeftButton);
    // Getting here is the check: no handler was set, so the click had nothing to call and must
    // still return normally.
    SUCCEED();
}

}  // namespace
}  // namespace orvanta
