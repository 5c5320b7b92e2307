#pragma once

#include "audit/platform/fake/FakeLocaleSettings.h"
#include "audit/platform/fake/FakeProgramLauncher.h"
#include "audit/platform/fake/FakeSystemValues.h"
#include "audit/platform/fake/FakeVolumes.h"
#include "audit/sysinfo/HostServices.h"

#include <string>

namespace tqxtest {

// A PC of fakes for the main window: one fixed root volume, a four-digit-year short date
// and the given win.ini; the fakes stay open to a test's changes.
struct FakeAuditHost {
    explicit FakeAuditHost(std::string winIni) : host{system, volumes, locale, launcher, std::move(winIni), "/opt/tqx/bin/"}
    {
        volumes.add("/", quernal::DriveKind::Fixed, quernal::VolumeInformation{true, "root", 0x12345678u, 255, 4096, "ext4"});
        locale.shortDate = "dd/MM/yyyy";
    }

    quernal::FakeSystemValues system;
    quernal::FakeVolumes volumes;
    quernal::FakeLocaleSettings locale;
    quernal::FakeProgramLauncher launcher;
    quernal::HostServices host;
    quernal::SystemState state;
};

} // namespace tqxtest
