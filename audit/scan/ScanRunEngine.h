#pragma once

#include "audit/scan/RunEngine.h"

#include <functional>
#include <mutex>

namespace quernal {

// The page's runs on the real engine. The environment is taken afresh for each run, since
// the identity changes with each login.
class ScanRunEngine : public RunEngine {
public:
    explicit ScanRunEngine(std::function<RunEnvironment()> environment);

    void ResetStop() override;
    RunSummary Run(const RunSelection& selection, ScanState& state, RunObserver& observer) override;
    void requestStop() override;

private:
    std::function<RunEnvironment()> m_environment;
    std::mutex m_mutex;
    ScanRun* m_current = nullptr;
    bool m_stop = false;
};

} // namespace quernal
