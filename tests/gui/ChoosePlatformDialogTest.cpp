// The platform chooser: one row per catalogue entry, the base machine of each group in
// bold, only the enabled groups when the settings ask for that, and the choice stored as
// the default when the box is ticked.

#include <gtest/gtest.h>

#include "gui/ChoosePlatformDialog.h"
#include "gui/PlatformConfigDialog.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Runs the platform chooser without a user and compares what it shows, returns and stores. Most
// tests put values in a private settings file, build the five-row catalogue below and call the
// fixture's run, which queues an action to fire inside the dialog's own event loop. The action
// inspects the widgets and then closes the dialog, after which the test looks at the index, the
// window flag and the stored platform name. The last test needs no dialog and calls two static
// functions of the configuration dialog directly.
std::vector<PlatformInfo> catalogue()
{
    return {
        {"Radio-86RK", "rk86/rk86.conf", "rk86", "rk"},
        {"Radio-86RK (SD card)", "rk86/rk86_sd.conf", "rk86.sd", "rksd"},
        {"Orion-128", "orion/orion.conf", "orion", "orion"},
        {"Orion-128 (Orion-Soft)", "orion/orion2.conf", "orion.2", "orion2"},
        {"Specialist", "specialist/specialist.conf", "spec", "spec"},
    };
}

// Each test has a settings file of its own: test processes run side by side, and the
// user's own settings stay untouched.
class ChoosePlatform : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings file lies at base/organisation/file, so dropping the file name and going up
        // one level yields the base directory that setPath takes. It is read before the assertion
        // below because TearDown runs even when SetUp fails, and needs a valid path to put back.
        QDir base = QFileInfo(QSettings().fileName()).absoluteDir();
        base.cdUp();
        originalBase = base.absolutePath();
        ASSERT_TRUE(folder.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        // setPath affects only QSettings objects created afterwards, so the store is opened last.
        // Other objects opened on the same file in this process see its values without a sync.
        store = std::make_unique<QSettings>();
    }
    void TearDown() override
    {
        // Destroying the store writes out pending changes, so it goes while the temporary folder
        // still exists.
        store.reset();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, originalBase);
    }

    // Runs the dialog and presses a button (or double-clicks a row) as soon as it shows.
    bool run(ChoosePlatformDialog& dialog, std::vector<PlatformInfo>& platforms, int& index, bool& newWindow,
             std::function<void()> action)
    {
        // A zero timer waits for the next turn of the event loop, which comes once execute has
        // started its own. The dialog is the timer's context, so an action that has not fired by
        // the time the dialog is destroyed is dropped instead of running on dead references.
        QTimer::singleShot(0, &dialog, action);
        // The action has to end by closing the dialog, since nobody else is there to do it. The
        // index and the flag are passed by reference and carry the result back.
        return dialog.execute(platforms, index, newWindow);
    }

    QTemporaryDir folder;
    QString originalBase;
    std::unique_ptr<QSettings> store;
};

} // namespace

TEST_F(ChoosePlatform, RowsBaseMachinesInBoldAndTheChoiceStoredAsDefault)
{
    store->remove("system/selectedPlatformsOnly");
    // Differs from the rk86.sd chosen below, so the final check can only pass if the dialog wrote
    // the setting.
    store->setValue("system/platform", "orion");
    auto platforms = catalogue();
    ChoosePlatformDialog dialog;
    int index = 3;
    bool newWindow = true;
    QListWidget* list = dialog.platformListWidget();
    bool chosen = run(dialog, platforms, index, newWindow, [&] {
        EXPECT_EQ(list->count(), 5);
        EXPECT_EQ(list->currentRow(), 3) << "the given row preselected";
        // Rows 0, 2 and 4 carry the undotted names rk86, orion and spec; rows 1 and 3 are the
        // variants rk86.sd and orion.2.
        const bool bold[5] = {true, false, true, false, true};
        for (int row = 0; row < 5; ++row) {
            EXPECT_FALSE(list->item(row)->isHidden()) << row;
            EXPECT_EQ(list->item(row)->font().bold(), bold[row]) << row;
        }
        EXPECT_EQ(list->item(1)->text(), QString("Radio-86RK (SD card)"));
        EXPECT_TRUE(dialog.defaultCheckBox()->isChecked());
        list->setCurrentRow(1);
        dialog.okPushButton()->click();
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(index, 1);
    // The flag went in as true, so accepting with OK has cleared it; the cancel test below shows
    // it left alone.
    EXPECT_FALSE(newWindow);
    EXPECT_EQ(store->value("system/platform").toString(), QString("rk86.sd"));
}

TEST_F(ChoosePlatform, CancelAndAnUntickedBoxChangeNothing)
{
    store->remove("system/selectedPlatformsOnly");
    store->setValue("system/platform", "orion");
    auto platforms = catalogue();
    {
        ChoosePlatformDialog dialog;
        int index = 2;
        bool newWindow = true;
        EXPECT_FALSE(run(dialog, platforms, index, newWindow, [&] { dialog.reject(); }));
        EXPECT_EQ(index, 2);
        EXPECT_TRUE(newWindow);
    }
    {
        ChoosePlatformDialog dialog;
        int index = 4;
        bool newWindow = true;
        EXPECT_TRUE(run(dialog, platforms, index, newWindow, [&] {
            // The box starts ticked, as the first test checks, so it has to be cleared before OK
            // to get a choice that is not stored.
            dialog.defaultCheckBox()->setChecked(false);
            dialog.okPushButton()->click();
        }));
        EXPECT_EQ(index, 4);
    }
    // Had the second block stored its choice, row 4, this would read spec.
    EXPECT_EQ(store->value("system/platform").toString(), QString("orion"));
}

TEST_F(ChoosePlatform, OnlyEnabledGroupsAreOffered)
{
    store->setValue("system/selectedPlatformsOnly", "yes");
    // The list holds group names: the single entry rk86 keeps both rk86 and rk86.sd visible and
    // hides the other three rows.
    store->setValue("system/enabledPlatforms", QStringList{"rk86"});
    auto platforms = catalogue();
    ChoosePlatformDialog dialog;
    int index = 0;
    bool newWindow = true;
    run(dialog, platforms, index, newWindow, [&] {
        const bool hidden[5] = {false, false, true, true, true};
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(dialog.platformListWidget()->item(row)->isHidden(), hidden[row]) << row;
        EXPECT_TRUE(dialog.okPushButton()->isEnabled());
        dialog.reject();
    });

    // With the filter still on and no group enabled there is no row to choose, so a fresh dialog
    // must offer neither OK nor the default box.
    store->setValue("system/enabledPlatforms", QStringList());
    ChoosePlatformDialog none;
    run(none, platforms, index, newWindow, [&] {
        EXPECT_FALSE(none.okPushButton()->isEnabled());
        EXPECT_FALSE(none.defaultCheckBox()->isEnabled());
        none.reject();
    });
}

TEST_F(ChoosePlatform, AHiddenRowIsNeverPreselected)
{
    store->setValue("system/selectedPlatformsOnly", "yes");
    store->setValue("system/enabledPlatforms", QStringList{"rk86"});
    auto platforms = catalogue();
    ChoosePlatformDialog dialog;
    int index = 3; // a group that is not enabled
    bool newWindow = true;
    run(dialog, platforms, index, newWindow, [&] {
        // Row 3 is hidden, so the selection falls back to row 0, the first visible one.
        EXPECT_EQ(dialog.platformListWidget()->currentRow(), 0);
        dialog.accept();
    });
    // Accepting returns the row that was really selected, replacing the 3 passed in.
    EXPECT_EQ(index, 0);
}

TEST_F(ChoosePlatform, AnEmptyCatalogueOrABadPreselectionChoosesNothing)
{
    store->remove("system/selectedPlatformsOnly");
    std::vector<PlatformInfo> empty;
    ChoosePlatformDialog dialog;
    // Even 0 is out of range when the catalogue has no rows, so accepting must still count as
    // choosing nothing.
    int index = 0;
    bool newWindow = true;
    EXPECT_FALSE(run(dialog, empty, index, newWindow, [&] { dialog.accept(); }));
    EXPECT_TRUE(newWindow);
}

TEST(PlatformConfig, GroupsWithHardwareOptions)
{
    struct Case {
        const char* name;
        bool hasConfig;
    } cases[] = {
        {"zx", true},      {"spec.mx", true}, {"rk86.sd", true}, {"rk86", true},    {"apogey", true},
        {"korvet", true},  {"vector", true},  {"ut88", true},    {"orion", false},  {"lvov", false},
        {"orion.2", false}, {"", false},      {"zxspec", false},
    };
    // Variants answer like their base where both are listed: rk86 and rk86.sd have options, orion
    // and orion.2 do not. The name zxspec is refused although it begins with zx, so a bare prefix
    // is not enough.
    for (const Case& c : cases)
        EXPECT_EQ(PlatformConfigDialog::hasConfig(c.name), c.hasConfig) << c.name;
    // The group is the part before the dot, and a name without a dot is its own group.
    EXPECT_EQ(PlatformConfigDialog::getGroupName("orion.2"), QString("orion"));
    EXPECT_EQ(PlatformConfigDialog::getGroupName("spec"), QString("spec"));
}
