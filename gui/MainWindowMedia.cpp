// The main window's media slots: loading files, disk and hard disk images, RAM disks and
// printer capture, each keeping its recent-file list.

#include "gui/MainWindow.h"
#include "gui/MainWindowParts.h"

#include "core/EmuCalls.h"
#include "core/SysReq.h"
#include "host/qt/QtUtf8.h"

#include <QAction>

// ---- Media, loading and printer ----

void MainWindow::onLoad() { loadFile(int(SysReq::Load)); }
void MainWindow::onLoadRun() { loadFile(int(SysReq::LoadRun)); }

void MainWindow::onLoadLastFiles()
{
    loadRecentFile("loadFile");
}

void MainWindow::onLoadRunLastFiles()
{
    loadRecentFile("loadRunFile");
}

// A file that no longer opens is not put at the head of its list as if it had.
void MainWindow::loadRecentFile(const char* property)
{
    std::string file = senderText();
    setProperty("loader", property, file);
    if (!file.empty() && emuGetPropertyValue(objectName("loader"), "lastFile") == file)
        m_loaderLastFiles.addToLastFiles(fromUtf8(file));
    updateLastFiles();
    updateActions();
}

void MainWindow::pickRecentMedium(const char* object, LastFileList& list, const std::string& file)
{
    setProperty(object, "fileName", file);
    if (!file.empty() && !emuGetPropertyValue(objectName(object), "fileName").empty())
        list.addToLastFiles(fromUtf8(file));
    updateLastFiles();
    applyAndStore();
}

// A medium chosen in its dialog is kept for the next start at once where it mounts (or
// loads) on start: the option store reads its file name back and saves it.
void MainWindow::chooseFile(int request, const char* object, LastFileList& list)
{
    sendRequest(request);
    list.addToLastFiles(fromUtf8(emuGetPropertyValue(objectName(object), "fileName")));
    applyAndStore();
    updateLastFiles();
}

void MainWindow::loadFile(int request)
{
    sendRequest(request);
    QString last = fromUtf8(emuGetPropertyValue(objectName("loader"), "lastFile"));
    if (!last.isEmpty()) {
        m_loaderLastFiles.addToLastFiles(last);
        updateLastFiles();
    }
    updateActions();
}

// The texts are the main window's to translate.
#define MENU_TEXT(text) QT_TRANSLATE_NOOP("MainWindow", text)

const MediumSlot& mediumSlot(int medium)
{
    // object, open, save as, save, switches, seeds recent, recent list,
    //     menu, open entry, toolbar tooltip, key, shift, pictures in use and empty
    static const MediumSlot table[MainWindow::MediumCount] = {
        {"diskA", SysReq::DiskA, SysReq::None, SysReq::None, {"readOnly", "autoMount"}, false,
         &MainWindow::m_fddLastFiles, MENU_TEXT("Disk A"), MENU_TEXT("Select disk A image..."),
         MENU_TEXT("Load disk A image (Alt-A)"), Qt::Key_A, false, ":/icons/disk_a.png", ":/icons/disk_a_off.png"},
        {"diskB", SysReq::DiskB, SysReq::None, SysReq::None, {"readOnly", "autoMount"}, false,
         &MainWindow::m_fddLastFiles, MENU_TEXT("Disk B"), MENU_TEXT("Select disk B image..."),
         MENU_TEXT("Load disk B image (Alt-B)"), Qt::Key_B, false, ":/icons/disk_b.png", ":/icons/disk_b_off.png"},
        {"diskC", SysReq::DiskC, SysReq::None, SysReq::None, {"readOnly", "autoMount"}, false,
         &MainWindow::m_fddLastFiles, MENU_TEXT("Disk C"), MENU_TEXT("Select disk C image..."),
         MENU_TEXT("Load disk C image (Shift-Alt-C)"), Qt::Key_C, true, ":/icons/disk_c.png", ":/icons/disk_c_off.png"},
        {"diskD", SysReq::DiskD, SysReq::None, SysReq::None, {"readOnly", "autoMount"}, false,
         &MainWindow::m_fddLastFiles, MENU_TEXT("Disk D"), MENU_TEXT("Select disk D image..."),
         MENU_TEXT("Load disk D image (Shift-Alt-D)"), Qt::Key_D, true, ":/icons/disk_d.png", ":/icons/disk_d_off.png"},
        {"hdd", SysReq::Hdd, SysReq::None, SysReq::None, {"readOnly", "autoMount"}, true,
         &MainWindow::m_hddLastFiles, MENU_TEXT("HDD/CF"), MENU_TEXT("Select HDD/CF image..."),
         MENU_TEXT("Load HDD/CF image (Shift-Alt-H)"), Qt::Key_H, true, ":/icons/hdd_on.png", ":/icons/hdd.png"},
        {"ramDisk", SysReq::EddOpen, SysReq::EddSaveAs, SysReq::EddSave, {"autoLoad", "autoSave"}, true,
         &MainWindow::m_eddLastFiles, MENU_TEXT("RAM Disk (EDD)"), MENU_TEXT("Load and assign RAM Disk image..."),
         MENU_TEXT("Load and assign RAM Disk image (Alt-E)"), Qt::Key_E, false, ":/icons/edd_on.png",
         ":/icons/edd.png"},
        {"ramDisk2", SysReq::Edd2Open, SysReq::Edd2SaveAs, SysReq::Edd2Save, {"autoLoad", "autoSave"}, true,
         &MainWindow::m_eddLastFiles, MENU_TEXT("RAM Disk 2 (EDD2)"), MENU_TEXT("Load and assign RAM Disk 2 image..."),
         MENU_TEXT("Load and assign RAM Disk 2 image (Shift-Alt-E)"), Qt::Key_E, true, ":/icons/edd2_on.png",
         ":/icons/edd2.png"},
    };
    return table[medium];
}

#undef MENU_TEXT

void MainWindow::onMediumOpen(int medium)
{
    const MediumSlot& slot = mediumSlot(medium);
    chooseFile(int(slot.open), slot.object, this->*slot.recent);
}

void MainWindow::onMediumSaveAs(int medium)
{
    const MediumSlot& slot = mediumSlot(medium);
    chooseFile(int(slot.saveAs), slot.object, this->*slot.recent);
}

void MainWindow::onMediumSave(int medium)
{
    sendRequest(int(mediumSlot(medium).save));
}

void MainWindow::onMediumUnmount(int medium)
{
    setProperty(mediumSlot(medium).object, "fileName", "");
    applyAndStore();
}

void MainWindow::onMediumSwitch(int medium, int which)
{
    setSwitch(mediumSlot(medium).object, mediumSlot(medium).switches[which], m_media[medium].switches[which]);
    applyAndStore();
}

void MainWindow::onMediumRecent(int medium, const std::string& file)
{
    const MediumSlot& slot = mediumSlot(medium);
    pickRecentMedium(slot.object, this->*slot.recent, file);
}

void MainWindow::onPrinterCapture()
{
    bool checked = m_printerCaptureAction && m_printerCaptureAction->isChecked();
    sendRequest(int(checked ? SysReq::PrinterCaptureOn : SysReq::PrinterCaptureOff));
    updateConfig();
}
