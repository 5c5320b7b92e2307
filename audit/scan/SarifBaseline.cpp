#include "audit/scan/SarifBaseline.h"

#include "audit/scan/FindingFingerprint.h"
#include "audit/scan/JsonReader.h"

#include <fstream>
#include <sstream>

namespace quernal {

std::set<std::string> ReadBaselineFingerprints(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw BaselineError("cannot read the baseline " + path);
    std::ostringstream text;
    text << file.rdbuf();
    JsonValue log;
    try {
        log = ParseJson(text.str());
    } catch (const JsonSyntaxError& error) {
        throw BaselineError("the baseline " + path + " is not valid JSON (" + error.what() + ")");
    }
    const JsonValue* version = log.Member("version");
    const JsonValue* runs = log.Member("runs");
    if (!version || !version->AsString() || *version->AsString() != "2.1.0" || !runs || !runs->AsArray())
        throw BaselineError("the baseline " + path + " is not a SARIF 2.1.0 log");
    std::set<std::string> fingerprints;
    for (const JsonValue& run : *runs->AsArray()) {
        const JsonValue* results = run.Member("results");
        if (!results || !results->AsArray())
            continue;
        for (const JsonValue& result : *results->AsArray()) {
            const JsonValue* partial = result.Member("partialFingerprints");
            const JsonValue* fingerprint = partial ? partial->Member(kFingerprintKey) : nullptr;
            if (fingerprint && fingerprint->AsString())
                fingerprints.insert(*fingerprint->AsString());
        }
    }
    return fingerprints;
}

} // namespace quernal
