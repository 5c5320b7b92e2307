#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QThread;
class QTimer;

namespace quernal {

// Fills the page's file list with a folder's matching files, sorted by name without regard to
// case. The folder is read and sorted on a thread of its own and the list is filled a slice
// at a time, so that a folder of a hundred thousand files never holds the window still. Each
// item keeps the name's own bytes under kNameRole: a name that is not valid UTF-8 reaches the
// run as the folder holds it.
class FileListLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kNameRole = Qt::UserRole;

    explicit FileListLoader(QListWidget& list, QObject* parent = nullptr);
    // Waits for a listing in progress: its thread reads nothing of this object.
    ~FileListLoader() override;

    // Lists the folder again; a load in progress is abandoned. Read-only files are left out
    // unless withReadOnly.
    void Load(const std::string& folder, const std::string& patternList, bool withReadOnly);
    bool loading() const { return m_thread != nullptr || !m_pending.empty(); }

signals:
    // The list shows the whole folder.
    void filled();

private:
    struct Entry {
        QString shown;
        std::string name;
    };
    void StartThread();
    void OnThreadDone();
    void AddSlice();

    QListWidget& m_list;
    QTimer* m_slices = nullptr;
    QThread* m_thread = nullptr;
    std::shared_ptr<std::vector<Entry>> m_result;
    bool m_again = false;   // asked to load while a thread was listing

    std::string m_folder;
    std::string m_patterns;
    bool m_withReadOnly = false;

    std::vector<Entry> m_pending;
    std::size_t m_next = 0;
};

} // namespace quernal
