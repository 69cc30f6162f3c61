// The main window's media slots: loading files, disk and hard disk images, RAM disks and
// printer capture, each keeping its recent-file list.

#include "MainWindow.h"

#include "EmuCalls.h"
#include "QtUtf8.h"
#include "SysReq.h"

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

void MainWindow::pickRecentMedium(const char* object, LastFileList& list)
{
    std::string file = senderText();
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

void MainWindow::onDiskA() { chooseFile(int(SysReq::DiskA), "diskA", m_fddLastFiles); }
void MainWindow::onDiskB() { chooseFile(int(SysReq::DiskB), "diskB", m_fddLastFiles); }
void MainWindow::onDiskC() { chooseFile(int(SysReq::DiskC), "diskC", m_fddLastFiles); }
void MainWindow::onDiskD() { chooseFile(int(SysReq::DiskD), "diskD", m_fddLastFiles); }
void MainWindow::onHdd() { chooseFile(int(SysReq::Hdd), "hdd", m_hddLastFiles); }

void MainWindow::onUnmountDiskA()
{
    setProperty("diskA", "fileName", "");
    applyAndStore();
}

void MainWindow::onUnmountDiskB()
{
    setProperty("diskB", "fileName", "");
    applyAndStore();
}

void MainWindow::onUnmountDiskC()
{
    setProperty("diskC", "fileName", "");
    applyAndStore();
}

void MainWindow::onUnmountDiskD()
{
    setProperty("diskD", "fileName", "");
    applyAndStore();
}

void MainWindow::onUnmountHdd()
{
    setProperty("hdd", "fileName", "");
    applyAndStore();
}

void MainWindow::onReadOnlyDiskA()
{
    setSwitch("diskA", "readOnly", m_diskReadOnlyActions[0]);
    applyAndStore();
}

void MainWindow::onReadOnlyDiskB()
{
    setSwitch("diskB", "readOnly", m_diskReadOnlyActions[1]);
    applyAndStore();
}

void MainWindow::onReadOnlyDiskC()
{
    setSwitch("diskC", "readOnly", m_diskReadOnlyActions[2]);
    applyAndStore();
}

void MainWindow::onReadOnlyDiskD()
{
    setSwitch("diskD", "readOnly", m_diskReadOnlyActions[3]);
    applyAndStore();
}

void MainWindow::onReadOnlyHdd()
{
    setSwitch("hdd", "readOnly", m_hddReadOnlyAction);
    applyAndStore();
}

void MainWindow::onAutoMountDiskA()
{
    setSwitch("diskA", "autoMount", m_diskAutoMountActions[0]);
    applyAndStore();
}

void MainWindow::onAutoMountDiskB()
{
    setSwitch("diskB", "autoMount", m_diskAutoMountActions[1]);
    applyAndStore();
}

void MainWindow::onAutoMountDiskC()
{
    setSwitch("diskC", "autoMount", m_diskAutoMountActions[2]);
    applyAndStore();
}

void MainWindow::onAutoMountDiskD()
{
    setSwitch("diskD", "autoMount", m_diskAutoMountActions[3]);
    applyAndStore();
}

void MainWindow::onAutoMountHdd()
{
    setSwitch("hdd", "autoMount", m_hddAutoMountAction);
    applyAndStore();
}

void MainWindow::onDiskALastFiles()
{
    pickRecentMedium("diskA", m_fddLastFiles);
}

void MainWindow::onDiskBLastFiles()
{
    pickRecentMedium("diskB", m_fddLastFiles);
}

void MainWindow::onDiskCLastFiles()
{
    pickRecentMedium("diskC", m_fddLastFiles);
}

void MainWindow::onDiskDLastFiles()
{
    pickRecentMedium("diskD", m_fddLastFiles);
}

void MainWindow::onHddLastFiles()
{
    pickRecentMedium("hdd", m_hddLastFiles);
}

void MainWindow::onEdd() { chooseFile(int(SysReq::EddOpen), "ramDisk", m_eddLastFiles); }
void MainWindow::onEdd2() { chooseFile(int(SysReq::Edd2Open), "ramDisk2", m_eddLastFiles); }
void MainWindow::onEddSaveAs() { chooseFile(int(SysReq::EddSaveAs), "ramDisk", m_eddLastFiles); }
void MainWindow::onEdd2SaveAs() { chooseFile(int(SysReq::Edd2SaveAs), "ramDisk2", m_eddLastFiles); }

void MainWindow::onEddUnassign()
{
    setProperty("ramDisk", "fileName", "");
    applyAndStore();
}

void MainWindow::onEdd2Unassign()
{
    setProperty("ramDisk2", "fileName", "");
    applyAndStore();
}

void MainWindow::onEddAutoLoad()
{
    setSwitch("ramDisk", "autoLoad", m_eddAutoLoadActions[0]);
    applyAndStore();
}

void MainWindow::onEdd2AutoLoad()
{
    setSwitch("ramDisk2", "autoLoad", m_eddAutoLoadActions[1]);
    applyAndStore();
}

void MainWindow::onEddAutoSave()
{
    setSwitch("ramDisk", "autoSave", m_eddAutoSaveActions[0]);
    applyAndStore();
}

void MainWindow::onEdd2AutoSave()
{
    setSwitch("ramDisk2", "autoSave", m_eddAutoSaveActions[1]);
    applyAndStore();
}

void MainWindow::onEddLastFiles()
{
    pickRecentMedium("ramDisk", m_eddLastFiles);
}

void MainWindow::onEdd2LastFiles()
{
    pickRecentMedium("ramDisk2", m_eddLastFiles);
}

void MainWindow::onPrinterCapture()
{
    bool checked = m_printerCaptureAction && m_printerCaptureAction->isChecked();
    sendRequest(int(checked ? SysReq::PrinterCaptureOn : SysReq::PrinterCaptureOff));
    updateConfig();
}
