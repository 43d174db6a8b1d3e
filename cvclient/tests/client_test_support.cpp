#include "cvclient/tests/client_test_support.h"

#include <QTest>
#include <cstdlib>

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
    for (int n = 1; n <= 4; ++n)
        platform::SetComLink(n, dir_.filePath(QStringLiteral("absent-com%1").arg(n)).toStdString());
}

TestEnvironment::~TestEnvironment() {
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
    const auto key = platform::Registry().OpenKey(RegistryKeyPath, false);
    return key ? key->ReadValue(name) : std::nullopt;
}

std::vector<std::string> TestEnvironment::StoredNames() const {
    const auto key = platform::Registry().OpenKey(RegistryKeyPath, false);
    return key ? key->ValueNames() : std::vector<std::string>{};
}

bool ShowMain(ClientForms& forms) {
    forms.Form1->ShowLogo = false;
    forms.Form1->show();
    return QTest::qWaitForWindowExposed(forms.Form1.get());
}

}  // namespace corvane::client::testing
