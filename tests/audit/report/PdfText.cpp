/*
 * Reads back a PDF's text for the report tests: PdfPages runs pdftotext with the page layout kept
 * and splits its output at form feeds into one string per page. Occurrences counts matches of a
 * string in such text.
 */
#include "tests/audit/report/PdfText.h"

#include "tests/support/RunCommand.h"

#include <stdexcept>

namespace tqxtest {

std::vector<std::string> PdfPages(const std::string& pdfPath)
{
    // The trailing "-" sends the text to standard output rather than to a file.
    const CommandOutcome outcome = RunCommand("/usr/bin/pdftotext", {"-layout", pdfPath, "-"});
    if (outcome.exitCode != 0)
        throw std::runtime_error("pdftotext failed on " + pdfPath + ": " + outcome.err);
    // Every page ends in a form feed.
    std::vector<std::string> pages;
    std::size_t start = 0;
    // Text after the last form feed becomes no page, so output without any form feed gives an
    // empty list.
    for (std::size_t feed; (feed = outcome.out.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(outcome.out.substr(start, feed - start));
    return pages;
}

std::size_t Occurrences(const std::string& text, const std::string& needle)
{
    std::size_t count = 0;
    // Each new search starts past the whole match, so matches never overlap: "aa" occurs once in
    // "aaa".
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

} // namespace tqxtest
