#include "audit/scan/FileListLoader.h"

#include "audit/scan/FolderListing.h"

#include <QFile>
#include <QListWidget>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace quernal {

namespace {

// Items added per turn of the event loop: a slice costs a few milliseconds.
constexpr std::size_t kSliceItems = 2000;

} // namespace

FileListLoader::FileListLoader(QListWidget& list, QObject* parent) : QObject(parent), m_list(list)
{
    m_list.setUniformItemSizes(true);
    m_slices = new QTimer(this);
    m_slices->setInterval(0);
    connect(m_slices, &QTimer::timeout, this, &FileListLoader::AddSlice);
}

FileListLoader::~FileListLoader()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void FileListLoader::Load(const std::string& folder, const std::string& patternList, bool withReadOnly)
{
    m_folder = folder;
    m_patterns = patternList;
    m_withReadOnly = withReadOnly;
    m_slices->stop();
    m_pending.clear();
    m_list.clear();
    if (m_thread) {
        m_again = true;   // the thread's listing is out of date: list again when it ends
        return;
    }
    StartThread();
}

void FileListLoader::StartThread()
{
    m_again = false;
    auto result = std::make_shared<std::vector<Entry>>();
    m_result = result;
    m_thread = QThread::create([result, folder = m_folder, patterns = m_patterns, withReadOnly = m_withReadOnly] {
        for (ListedFile& file : ListFolderFiles(folder, patterns)) {
            if (withReadOnly || !file.readOnly)
                result->push_back({QFile::decodeName(QByteArray::fromStdString(file.name)), std::move(file.name)});
        }
        std::sort(result->begin(), result->end(), [](const Entry& a, const Entry& b) {
            return QString::compare(a.shown, b.shown, Qt::CaseInsensitive) < 0;
        });
    });
    m_thread->setObjectName("FileListing");
    connect(m_thread, &QThread::finished, this, &FileListLoader::OnThreadDone);
    m_thread->start();
}

void FileListLoader::OnThreadDone()
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    if (m_again) {
        StartThread();
        return;
    }
    m_pending = std::move(*m_result);
    m_result.reset();
    m_next = 0;
    AddSlice();
}

void FileListLoader::AddSlice()
{
    const std::size_t end = std::min(m_pending.size(), m_next + kSliceItems);
    for (; m_next < end; ++m_next) {
        Entry& entry = m_pending[m_next];
        // The name goes in before the item joins the list: data set on a listed item makes the
        // list look the item up, which costs more the longer the list is.
        auto* item = new QListWidgetItem(entry.shown);
        item->setData(kNameRole, QByteArray::fromStdString(entry.name));
        m_list.addItem(item);
    }
    if (m_next < m_pending.size()) {
        m_slices->start();
        return;
    }
    m_slices->stop();
    m_pending.clear();
    emit filled();
}

} // namespace quernal
