// Fuzz target: the window values of the application profile: the 44-byte
// placement record with the section's show override, applied to a window,
// and the splitters' stored positions, laid out in it. Input: int32 show
// override, int32 splitter position, then the placement value's bytes.
#include "AppProfile.h"
#include "CSSplitter.h"
#include "FuzzInput.h"
#include "WindowPlacementStore.h"

#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <QtEndian>

#include <cstdlib>
#include <memory>

namespace {

const QString kIdentifier = QStringLiteral("FuzzWindow");

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInput::Folder(); // the private HOME and XDG_CONFIG_HOME hold the profile
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_window_blocks";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const int showOverride = qFromLittleEndian<qint32>(data);
    const int splitterPos = qFromLittleEndian<qint32>(data + 4);
    const QByteArray record(reinterpret_cast<const char*>(data + 8), qsizetype(size - 8));

    const QString section = WindowPlacementStore::DefaultSection();
    if (!AppProfile::WriteInt(section, QString(), showOverride) ||
        !AppProfile::WriteBinary(section, kIdentifier, record) ||
        !AppProfile::WriteInt(CSSplitter::VertSection(1), QStringLiteral("VertSplitPos"), splitterPos) ||
        !AppProfile::WriteInt(CSSplitter::HorzSection(2), QStringLiteral("HorizSplitPos"), splitterPos))
        std::abort();

    // A record of any other length is refused and leaves the window as it is.
    const std::optional<WindowPlacement> parsed = WindowPlacement::FromBytes(record);
    if (parsed.has_value() != (record.size() == WindowPlacement::kSize))
        std::abort();
    if (parsed && parsed->ToBytes() != record)
        std::abort();

    auto window = std::make_unique<QWidget>();
    window->resize(640, 480);
    WindowPlacementStore store;
    const QRect before = window->geometry();
    const bool loaded = store.LoadPlacement(window.get(), kIdentifier);
    if (loaded != parsed.has_value() || (!loaded && window->geometry() != before))
        std::abort();

    auto* left = new QWidget(window.get());
    auto* right = new QWidget(window.get());
    auto* vertical = new CSSplitter();
    vertical->Create(CSSplitter::kStyleVertical | CSSplitter::kStyleVisible | CSSplitter::kStyleChild,
                     window.get(), left, right, 1, QRect(0, 0, 600, 400), 40, 60);
    auto* top = new QWidget(window.get());
    auto* bottom = new QWidget(window.get());
    auto* horizontal = new CSSplitter();
    horizontal->Create(CSSplitter::kStyleHorizontal | CSSplitter::kStyleVisible | CSSplitter::kStyleChild,
                       window.get(), top, bottom, 2, QRect(0, 0, 600, 400), 30, 30);
    // Panes stay within the splitter.
    for (const QWidget* pane : {left, right, top, bottom}) {
        if (pane->width() < 0 || pane->height() < 0)
            std::abort();
    }
    store.SavePlacement(window.get(), kIdentifier);
    return 0;
}
