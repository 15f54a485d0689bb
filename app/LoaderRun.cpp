// One run of the file loader.
#include "LoaderRun.h"

#include "AppEvents.h"
#include "CReportCtrl.h"
#include "FileTypes.h"
#include "FolderScan.h"
#include "FoundFileAdder.h"
#include "InformationReader.h"
#include "MessageBox.h"
#include "StreamReader.h"

#include <QFileInfo>

#include <exception>
#include <memory>

LoaderRun::LoaderRun(LoaderRequest request, LoaderHost host)
    : m_request(std::move(request)), m_host(std::move(host))
{
}

void LoaderRun::Abandon()
{
    m_abandoned.store(true, std::memory_order_release);
    m_keepGoing.store(false, std::memory_order_release);
}

void LoaderRun::Run(const std::function<void()>& onEnded)
{
    if (m_host.list) {
        // The list's carried-over calls of an abandoned run return at once.
        const CReportCtrl::WorkerRun listRun([this] { return IsAbandoned(); });
        const std::unique_ptr<mpg123_handle_struct, void (*)(mpg123_handle_struct*)> handle(NewInfoHandle(),
                                                                                            &FreeInfoHandle);
        FoundFileBatch batch(*m_host.list, handle.get(), Hooks());
        m_pBatch = &batch;
        try {
            Load();
        } catch (const std::exception&) {
            // The rows read before the error stay.
            batch.Flush();
            ShowError(QStringLiteral("An Error Occurred While Loading Files!"));
        }
        batch.Flush();
        m_pBatch = nullptr;
    }
    if (!IsAbandoned() && onEnded)
        onEnded();
}

void LoaderRun::Load()
{
    switch (m_request.kind) {
    case LoaderKind::TreeFolder:
        // Asked here, not on the UI thread: the folder may lie on a slow or
        // network volume.
        if (m_request.paths.isEmpty() || !QFileInfo(m_request.paths.front()).isDir()) {
            m_folderMissing.store(true, std::memory_order_release);
            break;
        }
        if (m_request.replaceList && m_host.clearList)
            OnUi(m_host.clearList);
        ScanFolder(m_request.paths.front(), m_request.includeSubfolders);
        break;
    case LoaderKind::AddFolder:
        if (!m_request.paths.isEmpty())
            ScanFolder(m_request.paths.front(), m_request.includeSubfolders);
        break;
    case LoaderKind::AddFiles:
        // Each chosen name is looked up exactly ("a[1].mp3" is a name, not a
        // pattern); any type is added (another type shows as unusable), but
        // only regular files, and a missing one adds nothing.
        for (const QString& path : m_request.paths) {
            if (IsCancelled())
                break;
            if (!QFileInfo(path).isFile())
                continue;
            int iconCache = -1;
            AddFile(FoundFileOf(path), iconCache);
        }
        break;
    case LoaderKind::Dropped:
        // Cancel stops the scans of dropped folders only; the dropped files
        // themselves are still added.
        for (const QString& path : m_request.paths) {
            if (IsAbandoned())
                break;
            const QFileInfo info(path);
            if (info.isDir()) {
                ScanFolder(path, true);
            } else if (info.isFile() && HasAcceptedExtension(info.fileName())) {
                int iconCache = -1;
                AddFile(FoundFileOf(path), iconCache);
            }
        }
        break;
    }
}

void LoaderRun::ScanFolder(const QString& folder, bool includeSubfolders)
{
    // The icon is looked up once per folder.
    int iconCache = -1;
    FolderScan scan([this] { return IsCancelled(); });
    scan.SetFolderCallback([this, &iconCache](const QString& path) {
        iconCache = -1;
        SetTitle(QStringLiteral("Scanning  ") + path);
    });
    scan.Run(folder, includeSubfolders, [&](const FoundFile& file) { AddFile(file, iconCache); });
}

void LoaderRun::AddFile(const FoundFile& file, int& iconCache)
{
    if (m_pBatch && !IsAbandoned())
        m_pBatch->Add(file, iconCache);
}

AddFoundFileHooks LoaderRun::Hooks()
{
    AddFoundFileHooks hooks;
    hooks.setTitle = [this](const QString& title) { SetTitle(title); };
    hooks.iconIndexOf = [this](const QString& path) {
        int image = -1;
        if (m_host.iconIndexOf)
            OnUi([&] { image = m_host.iconIndexOf(path); });
        return image;
    };
    hooks.showTrouble = [this](const QString& text) { ShowError(text); };
    hooks.onAppended = m_host.onAppended;
    return hooks;
}

void LoaderRun::SetTitle(const QString& title)
{
    const std::lock_guard<std::mutex> lock(m_titleMutex);
    m_strTitle = title;
    m_bTitleChanged = true;
}

std::optional<QString> LoaderRun::TakeTitle()
{
    const std::lock_guard<std::mutex> lock(m_titleMutex);
    if (!m_bTitleChanged)
        return std::nullopt;
    m_bTitleChanged = false;
    return m_strTitle;
}

bool LoaderRun::OnUi(const std::function<void()>& request) const
{
    if (!m_host.window || IsAbandoned())
        return false;
    bool ran = false;
    // Asked again on the UI thread: the run may have been abandoned after the
    // request was queued.
    SendBlocking(
        m_host.window,
        [&] {
            if (!IsAbandoned()) {
                request();
                ran = true;
            }
        },
        [this] { return IsAbandoned(); });
    return ran;
}

void LoaderRun::ShowError(const QString& text) const
{
    OnUi([&] { MessageBox::Show(m_host.window, text, MessageIcon::Error); });
}
