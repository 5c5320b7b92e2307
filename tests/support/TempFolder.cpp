/*
 * Makes a unique folder with mkdtemp and removes it recursively in the destructor, and gives out
 * paths and writes inside it. Also reads a whole file and sets an environment variable for a
 * scope, restoring it afterwards.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tqxtest {

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tqxtest-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, nul-terminated copy.
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    m_path = std::string(buffer.data()) + "/";
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Tests may leave read-only folders behind; give the owner back its rights first.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinks are skipped so that no folder outside the tree gets its rights changed.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // Every error is ignored, so the destructor never throws.
    fs::remove_all(m_path, ignored);
}

std::string TempFolder::file(const std::string& relative) const
{
    fs::path full = fs::path(m_path) / relative;
    // create_directories throws when it cannot make a folder.
    fs::create_directories(full.parent_path());
    return full.string();
}

std::string TempFolder::write(const std::string& relative, const std::string& bytes) const
{
    std::string full = file(relative);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + full);
    return full;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name)
{
    if (const char* old = std::getenv(name)) {
        m_hadValue = true;
        // Copied, since the pointer from getenv may not survive the setenv below.
        m_oldValue = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    // Restores the old value, or removes a variable that was not set before.
    if (m_hadValue)
        setenv(m_name.c_str(), m_oldValue.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

} // namespace tqxtest
