#pragma once

#include <string>
#include <vector>

namespace tqxtest {

// The text of each page of a PDF file, as pdftotext reads it back with the page's layout.
std::vector<std::string> PdfPages(const std::string& pdfPath);

// How often needle occurs in text.
std::size_t Occurrences(const std::string& text, const std::string& needle);

} // namespace tqxtest
