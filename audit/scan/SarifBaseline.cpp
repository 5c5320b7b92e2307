/*
 * Reads a SARIF log written earlier and collects the fingerprint strings of its results. It throws
 * BaselineError, naming the path, for a folder, a file that cannot be opened, text that is not
 * valid JSON, or a log that is not SARIF 2.1.0.
 */
#include "audit/scan/SarifBaseline.h"

#include "audit/scan/FindingFingerprint.h"
#include "audit/scan/JsonReader.h"

#include <fstream>
#include <sys/stat.h>

namespace quernal {

std::set<std::string> ReadBaselineFingerprints(const std::string& path)
{
    struct stat info {};
    // A folder is caught here so that it gets a message of its own, not the open's or the
    // parser's.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw BaselineError("the baseline " + path + " is a folder, not a SARIF log");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw BaselineError("cannot read the baseline " + path);
    const JsonPath version{"version"};
    const JsonPath runs{"runs"};
    const JsonPath fingerprint{"runs", "[]", "results", "[]", "partialFingerprints", kFingerprintKey};
    bool isSarif21 = false;
    bool hasRuns = false;
    std::set<std::string> fingerprints;
    try {
        ReadJsonParts(file, {version, fingerprint}, [&](const JsonPath& at, JsonValue value) {
            if (at == version)
                isSarif21 = value.AsString() && *value.AsString() == "2.1.0";
            else if (at == runs)
                hasRuns = value.AsArray() != nullptr;
            else if (at == fingerprint && value.AsString())
                fingerprints.insert(std::move(*std::get_if<std::string>(&value.value)));
        });
    } catch (const JsonSyntaxError& error) {
        // A syntax error ends the read here, before the version is checked.
        throw BaselineError("the baseline " + path + " is not valid JSON (" + error.what() + ")");
    }
    if (!isSarif21 || !hasRuns)
        throw BaselineError("the baseline " + path + " is not a SARIF 2.1.0 log");
    return fingerprints;
}

} // namespace quernal
