/*
 * Gives each window test its own environment and checks the main window's bottom-button layout.
 * The constructor sets environment variables that name a registry file and a device folder inside
 * the test's temporary directory and choose the NT or 9x family. It then links COM1 to COM4 away,
 * installs the recording dialogs and a port search that answers with a fixed list. The destructor
 * removes the hooks and the variables again. The registry helpers all work on RegistryKeyPath
 * through platform::Registry.
 */
#include "cvclient/tests/client_test_support.h"

#include <QGroupBox>
#include <QTest>
#include <cstdlib>

#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/settings_store.h"
#include "cvclient/forms/settings_window.h"
#include "platform/dosdevices/com_names.h"
#include "platform/registry/registry.h"

namespace corvane::client::testing {

TestEnvironment::TestEnvironment(bool ntFamily) {
    setenv("CORVANE_REGISTRY", RegistryPath().toLocal8Bit().constData(), 1);
    if (ntFamily)
        unsetenv("CORVANE_PLATFORM");
    else
        setenv("CORVANE_PLATFORM", "win9x", 1);
    setenv("CORVANE_DOSDEVICES",
           dir_.filePath(QStringLiteral("dosdevices")).toLocal8Bit().constData(), 1);
    LinkMissingPorts();
    SetDialogs(&Dialogs);
    SetPorts({QStringLiteral("COM1")});
}

void TestEnvironment::LinkMissingPorts() {
    // Each of COM1 to COM4 points at a file name in the temporary folder that nothing here
    // creates.
    for (int n = 1; n <= 4; ++n)
        platform::SetComLink(n, dir_.filePath(QStringLiteral("absent-com%1").arg(n)).toStdString());
}

TestEnvironment::~TestEnvironment() {
    // The port search lambda captures this, so it is cleared before the object and ports_ go away.
    SetPortSearch(nullptr);
    SetDialogs(nullptr);
    unsetenv("CORVANE_PLATFORM");
    unsetenv("CORVANE_REGISTRY");
    unsetenv("CORVANE_DOSDEVICES");
}

QString TestEnvironment::RegistryPath() const {
    return dir_.filePath(QStringLiteral("HKLM.reg"));
}

void TestEnvironment::SetPorts(const QStringList& names) {
    ports_ = names;
    // Each search counts itself and returns the list as it is at call time, so a later SetPorts
    // takes effect without reinstalling.
    SetPortSearch([this] {
        ++PortSearches;
        return ports_;
    });
}

void TestEnvironment::Store(const std::string& name, const platform::RegistryValue& value) {
    platform::Registry().OpenKey(RegistryKeyPath, true)->WriteValue(name, value);
}

bool TestEnvironment::KeyExists() const {
    return platform::Registry().KeyExists(RegistryKeyPath);
}

std::optional<platform::RegistryValue> TestEnvironment::Stored(const std::string& name) const {
    // Opened with false so that reading never creates the key; a missing key reads as no value or
    // no names.
    const auto key = platform::Registry().OpenKey(RegistryKeyPath, false);
    return key ? key->ReadValue(name) : std::nullopt;
}

std::vector<std::string> TestEnvironment::StoredNames() const {
    const auto key = platform::Registry().OpenKey(RegistryKeyPath, false);
    return key ? key->ValueNames() : std::vector<std::string>{};
}

bool ShowMain(ClientForms& forms) {
    // Without the splash, the main window is the one waited for.
    forms.Form1->ShowLogo = false;
    forms.Form1->show();
    return QTest::qWaitForWindowExposed(forms.Form1.get());
}

QString BottomButtonsMisplaced(const TForm1& m) {
    // Horizontal extents in the client area, as [left, right).
    const auto extent = [&m](const QWidget* w) {
        // Mapping into ClientArea puts panels and buttons, which have different parents, on one
        // axis.
        const int left = w->mapTo(m.ClientArea, QPoint(0, 0)).x();
        return std::pair{left, left + w->width()};
    };
    struct Row {
        const QWidget* outer;
        const QWidget* copy;
        const QGroupBox* panel;
        bool local;
    };
    QStringList faults;
    for (const Row& r : {Row{m.BitBtn5, m.bbCopy, m.GroupBox1, true},
                         Row{m.BitBtn3, m.bbCopyFrom, m.GroupBox2, false}}) {
        const auto [panelLeft, panelRight] = extent(r.panel);
        const auto [outerLeft, outerRight] = extent(r.outer);
        const auto [copyLeft, copyRight] = extent(r.copy);
        const QString where = QStringLiteral("%1 [%2, %3): %4 [%5, %6), %7 [%8, %9)")
                                  .arg(r.panel->objectName())
                                  .arg(panelLeft)
                                  .arg(panelRight)
                                  .arg(r.outer->objectName())
                                  .arg(outerLeft)
                                  .arg(outerRight)
                                  .arg(r.copy->objectName())
                                  .arg(copyLeft)
                                  .arg(copyRight);
        const int lo = std::min(outerLeft, copyLeft), hi = std::max(outerRight, copyRight);
        const bool inside = lo >= panelLeft && hi <= panelRight;
        const bool apart = r.local ? outerRight <= copyLeft : copyRight <= outerLeft;
        // Local panel [0, 300): BitBtn5 must start at 8 and bbCopy end at 300. Remote panel [0,
        // 300): bbCopyFrom starts at 8 and BitBtn3 ends at 292.
        const bool edges = r.local ? outerLeft == panelLeft + 8 && copyRight == panelRight
                                   : copyLeft == panelLeft + 8 && outerRight == panelRight - 8;
        // A zero-width button is a fault even when its edges match.
        if (!inside || !apart || !edges || r.outer->width() <= 0 || r.copy->width() <= 0)
            faults << where;
    }
    return faults.join(QStringLiteral("; "));
}

}  // namespace corvane::client::testing
