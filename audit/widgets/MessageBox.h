#pragma once

#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace quernal {

// Every message box of the audit goes through here, so that a test can see each box the
// program would show and answer it without a modal loop (see MessageBoxScript).
class MessageBox {
public:
    enum class Icon { None, Critical, Warning, Question, Information };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
    enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

    struct Box {
        QString title;
        Icon icon = Icon::Critical;
        Buttons buttons = Buttons::Ok;
        QString text;   // lines joined with "\r\n", as the program writes them
        std::optional<Answer> defaultAnswer = std::nullopt;   // Enter's button; else the first one
    };

    static constexpr const char* kDefaultTitle = "TQX 2000";

    static Answer show(const Box& box, QWidget* parent = nullptr);
    // The usual box: title "TQX 2000", critical icon, one OK button unless told otherwise.
    static Answer show(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::Critical,
                       const QString& title = QString::fromLatin1(kDefaultTitle), QWidget* parent = nullptr);
    // The usual box over the window it belongs to.
    static Answer show(const QString& text, QWidget* parent, Buttons buttons = Buttons::Ok,
                       Icon icon = Icon::Critical);

    // Queues the answer of the next box on the active script; a test calls it only while a
    // MessageBoxScript lives (it throws std::logic_error otherwise).
    static void setNextAnswer(Answer answer);

    // The answer a box gives when it is closed without a choice (Escape, window close).
    static Answer EscapeAnswer(Buttons buttons);

private:
    friend class MessageBoxScript;
    static class MessageBoxScript* s_script;
};

// While one of these lives, boxes are not shown: each is recorded and answered with the
// next queued answer, or, when none is queued, with the box's escape answer (so an
// unexpected Retry/Cancel box cannot loop for ever).
class MessageBoxScript {
public:
    MessageBoxScript();
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    void setNextAnswer(MessageBox::Answer answer) { m_answers.push_back(answer); }
    const std::vector<MessageBox::Box>& boxes() const { return m_boxes; }
    std::size_t pendingAnswers() const { return m_answers.size(); }
    void clear();

private:
    friend class MessageBox;
    MessageBox::Answer answer(const MessageBox::Box& box);

    MessageBoxScript* m_previous = nullptr;
    std::deque<MessageBox::Answer> m_answers;
    std::vector<MessageBox::Box> m_boxes;
};

} // namespace quernal
