/*
 * Builds a SARIF 2.1.0 log as text. A fixed table gives each finding rule its id and descriptions.
 * Add turns a file report into an artifact, its findings into results and its error into a
 * notification, appending each to a comma-joined string. Text then splices those strings into one
 * document with the rules, the invocation and the run's properties. Paths are made plain and
 * percent-encoded before they become URIs; Text is const, so it can be called again without
 * changing what was collected.
 */
#include "audit/scan/SarifLog.h"

#include "audit/scan/FindingFingerprint.h"
#include "audit/scan/ScanReportJson.h"

#include <cstdio>
#include <string_view>

namespace quernal {

namespace {

// One rule's fixed texts: the id its results carry, its name, and the short, full and help texts
// the rules array gives it.
struct RuleText {
    FindingRule rule;
    const char* id;
    const char* name;
    const char* shortText;
    const char* fullText;
    const char* help;
};

constexpr RuleText kRules[] = {
    {FindingRule::TwoDigitYearFormat, "TQX001", "TwoDigitYearFormat", "Date format with a two-digit year",
     "A date format whose year has two digits (such as dd/mm/yy or yy-mm-dd): dates it writes or reads are "
     "ambiguous across a century boundary.",
     "Give the format a four-digit year (yyyy), or read two-digit years with an explicit pivot year."},
    {FindingRule::ShortDate, "TQX002", "ShortDate", "Named format Short Date",
     "The named format Short Date follows the PC's short-date setting, which often holds a two-digit year.",
     "Use an explicit format with a four-digit year instead of Short Date, or make sure every PC's short-date "
     "setting has a four-digit year."},
    {FindingRule::MediumDate, "TQX003", "MediumDate", "Named format Medium Date",
     "The named format Medium Date writes the year with two digits.",
     "Use an explicit format with a four-digit year instead of Medium Date."},
    {FindingRule::GeneralDate, "TQX004", "GeneralDate", "Named format General Date",
     "The named format General Date writes its date part after the PC's short-date setting, which often holds a "
     "two-digit year.",
     "Use an explicit format with a four-digit year instead of General Date."},
    {FindingRule::DosDateCall, "TQX005", "DosDateCall", "DOS date call before a two-digit-year format",
     "A DOS date service call (get or set date) in a program whose nearby date format has a two-digit year.",
     "Check that the date the call returns or sets is kept and shown with a four-digit year."},
};

// A linear search of the table; a rule not in it gets the first entry's texts.
const RuleText& TextOf(FindingRule rule)
{
    for (const RuleText& text : kRules) {
        if (text.rule == rule)
            return text;
    }
    return kRules[0];
}

// The entry's position in kRules, found by pointer difference; RulesJson writes the rules in the
// same order, so this is the rule's index in the log's rules array. A rule not in the table gets
// 0.
std::size_t IndexOf(FindingRule rule)
{
    return static_cast<std::size_t>(&TextOf(rule) - kRules);
}

// Wraps the text, made a JSON string by JsonString, as a SARIF message object.
std::string Message(const std::string& text)
{
    return "{\"text\": " + JsonString(text) + "}";
}

// Every rule's default level is warning, the level every result gets in Add.
std::string RulesJson()
{
    std::string rules;
    for (const RuleText& rule : kRules) {
        if (!rules.empty())
            rules += ", ";
        rules += "{\"id\": \"" + std::string(rule.id) + "\", \"name\": \"" + rule.name +
                 "\", \"shortDescription\": " + Message(rule.shortText) +
                 ", \"fullDescription\": " + Message(rule.fullText) + ", \"help\": " + Message(rule.help) +
                 ", \"defaultConfiguration\": {\"level\": \"warning\"}}";
    }
    return rules;
}

// Adds item to a comma-joined list, with no comma before the first, so each array is built one
// member at a time.
void AppendJoined(std::string& list, const std::string& item)
{
    if (!list.empty())
        list += ", ";
    list += item;
}

} // namespace

const char* RuleId(FindingRule rule)
{
    return TextOf(rule).id;
}

std::string PlainPath(const std::string& path)
{
    const bool absolute = !path.empty() && path[0] == '/';
    std::string plain = absolute ? "/" : "";
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view segment(path.data() + start, end - start);
        // Empty segments (from "//" or a final "/") and "." are dropped; a "/" goes in only
        // between kept segments, never right after the root "/".
        if (!segment.empty() && segment != ".") {
            if (!plain.empty() && plain.back() != '/')
                plain += '/';
            plain += segment;
        }
        start = end + 1;
    }
    // When nothing was kept, "/" stays "/", "" and "." become ".", and "./" keeps its slash as
    // "./".
    if (plain.empty() || plain == "/")
        return absolute ? "/" : path.empty() || path.back() != '/' ? "." : "./";
    // Example: "./src/" keeps only "src", then gets back its final slash as "src/".
    if (path.back() == '/')
        plain += '/';
    return plain;
}

std::string FileUri(const std::string& path)
{
    static const std::string kKept = "-._~!$&'()*+,;=:@/";
    const std::string plain = PlainPath(path);
    std::string uri = !plain.empty() && plain[0] == '/' ? "file://" : "";
    // Room for "%", two hex digits and the NUL that snprintf ends with.
    char escape[4];
    for (const char c : plain) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            kKept.find(c) != std::string::npos) {
            uri += c;
        } else {
            // Example: a space becomes "%20", and a byte 0xE9 in a name that is not UTF-8 becomes
            // "%E9".
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            uri += escape;
        }
    }
    return uri;
}

SarifLog::SarifLog(std::string toolVersion, const std::set<std::string>* baselineFingerprints,
                   std::string informationUri)
    : m_toolVersion(std::move(toolVersion)), m_informationUri(std::move(informationUri)),
      m_baseline(baselineFingerprints)
{
}

void SarifLog::Add(const FileReport& report)
{
    std::string uri = "{\"uri\": " + JsonString(FileUri(report.path));
    // A relative path is resolved by the reader against the folder that Text names under
    // kScanRootId.
    if (report.path.empty() || report.path[0] != '/')
        uri += ", \"uriBaseId\": \"" + std::string(kScanRootId) + "\"";
    uri += "}";
    // A report's error is noted whether or not the file was examined.
    if (!report.error.empty()) {
        AppendJoined(m_notifications, "{\"level\": \"error\", \"message\": " +
                                          Message(report.path + ": " + report.error) +
                                          ", \"locations\": [{\"physicalLocation\": {\"artifactLocation\": " + uri +
                                          "}}]}");
    }
    // A file that was not examined gets no artifact and no results.
    if (!report.examined)
        return;
    AppendJoined(m_artifacts, "{\"location\": " + uri + ", \"length\": " + std::to_string(report.size) + "}");

    // fingerprints[i] is the fingerprint for findings[i]; the same string is written into the
    // result and looked up in the baseline.
    const std::vector<std::string> fingerprints = FindingFingerprints(report);
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const LoggedFinding& finding = report.findings[i];
        const FindingSite& site = finding.site;
        const RuleText& rule = TextOf(site.rule);
        // Example: a ShortDate finding reads "Named format Short Date in two-byte text.", with "
        // Link date: ..." added when the finding has one.
        std::string text = std::string(rule.shortText) + " in " + (site.twoByte ? "two-byte" : "single-byte") +
                           " text.";
        if (!finding.linkDate.empty())
            text += " Link date: " + finding.linkDate + ".";
        std::string region = "{\"byteOffset\": " + std::to_string(site.byteOffset);
        // byteLength is written only when the site knows it; line and columns only when a line was
        // counted (line above 0).
        if (site.byteLength)
            region += ", \"byteLength\": " + std::to_string(*site.byteLength);
        if (site.line > 0) {
            region += ", \"startLine\": " + std::to_string(site.line) + ", \"startColumn\": " +
                      std::to_string(site.column) + ", \"endColumn\": " + std::to_string(site.endColumn);
        }
        region += "}";
        std::string result = "{\"ruleId\": \"" + std::string(rule.id) + "\", \"ruleIndex\": " +
                             std::to_string(IndexOf(site.rule)) + ", \"level\": \"warning\", \"message\": " +
                             Message(text) + ", \"locations\": [{\"physicalLocation\": {\"artifactLocation\": " +
                             uri + ", \"region\": " + region + "}}], \"partialFingerprints\": {\"" +
                             kFingerprintKey + "\": " + JsonString(fingerprints[i]) + "}";
        // Without a baseline nothing is known, so every result counts as new but gets no
        // baselineState.
        const bool known = m_baseline && m_baseline->count(fingerprints[i]) > 0;
        if (!known)
            ++m_newResults;
        if (m_baseline)
            result += std::string(", \"baselineState\": \"") + (known ? "unchanged" : "new") + "\"";
        result += ", \"properties\": {\"offset\": " + JsonString(finding.offset) + ", \"linkText\": " +
                  JsonString(finding.linkDate) + ", \"text\": \"" + (site.twoByte ? "two-byte" : "single-byte") +
                  "\"}}";
        AppendJoined(m_results, result);
    }
}

void SarifLog::AddRunError(const std::string& reason)
{
    AppendJoined(m_notifications, "{\"level\": \"error\", \"message\": " + Message(reason) + "}");
}

std::string SarifLog::Text(const SarifInvocation& invocation) const
{
    // The informationUri member is left out altogether when none was given.
    const std::string informationUri =
        m_informationUri.empty() ? "" : ", \"informationUri\": " + JsonString(m_informationUri);
    std::string arguments;
    std::string commandLine;
    for (const std::string& argument : invocation.arguments) {
        AppendJoined(arguments, JsonString(argument));
        // The command line is the arguments joined with single spaces, each as it stands.
        commandLine += (commandLine.empty() ? "" : " ") + argument;
    }
    // originalUriBaseIds gives the working folder's URI under kScanRootId, which is what Add's
    // relative artifact locations resolve against; the text ends with a newline.
    return "{\"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\", \"version\": \"2.1.0\", \"runs\": [{"
           "\"tool\": {\"driver\": {\"name\": \"quernal-scan\", \"version\": " +
           JsonString(m_toolVersion) + informationUri + ", \"rules\": [" + RulesJson() +
           "]}}, \"originalUriBaseIds\": {\"" + kScanRootId + "\": {\"uri\": " +
           JsonString(FileUri(invocation.workingFolder)) + "}}, \"invocations\": [{\"commandLine\": " + JsonString(commandLine) + ", \"arguments\": [" + arguments +
           "], \"startTimeUtc\": " + JsonString(invocation.startTimeUtc) +
           ", \"endTimeUtc\": " + JsonString(invocation.endTimeUtc) +
           ", \"executionSuccessful\": " + (invocation.executionSuccessful ? "true" : "false") +
           ", \"toolExecutionNotifications\": [" + m_notifications + "]}], \"artifacts\": [" + m_artifacts +
           "], \"results\": [" + m_results + "], \"properties\": {\"userId\": " + JsonString(invocation.userId) +
           ", \"computerId\": " + JsonString(invocation.computerId) +
           ", \"auditFingerprint\": " + JsonString(invocation.auditFingerprint) + "}}]}\n";
}

} // namespace quernal
