#include "audit/scan/ScanRunEngine.h"

namespace quernal {

ScanRunEngine::ScanRunEngine(std::function<RunEnvironment()> environment) : m_environment(std::move(environment)) {}

void ScanRunEngine::ResetStop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = false;
}

RunSummary ScanRunEngine::Run(const RunSelection& selection, ScanState& state, RunObserver& observer)
{
    ScanRun scan(m_environment(), state, observer);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop) {
            RunSummary stopped;
            stopped.stopped = true;
            return stopped;
        }
        m_current = &scan;
    }
    struct Unregister {
        ScanRunEngine& engine;
        ~Unregister()
        {
            const std::lock_guard<std::mutex> lock(engine.m_mutex);
            engine.m_current = nullptr;
        }
    } unregister{*this};
    return scan.Run(selection);
}

void ScanRunEngine::requestStop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    if (m_current)
        m_current->requestStop();
}

} // namespace quernal
