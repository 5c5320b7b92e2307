/*
 * Routes each message box either to the innermost live MessageBoxScript or to a modal QMessageBox,
 * translating this module's Icon, Buttons and Answer enums to Qt's and back. s_script is the
 * shared state: each MessageBoxScript makes itself current on construction and restores its
 * predecessor on destruction, so scripts nest and must end in reverse order of creation. When a
 * box is shown for real, a result that matches none of its buttons falls back to EscapeAnswer, the
 * same answer a script gives when its queue is empty.
 */
#include "audit/widgets/MessageBox.h"

#include <QMessageBox>

#include <stdexcept>

namespace quernal {

// The innermost live script, or null while boxes are shown on screen.
MessageBoxScript* MessageBox::s_script = nullptr;

namespace {

QMessageBox::Icon QtIcon(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Icon::None: return QMessageBox::NoIcon;
    case MessageBox::Icon::Critical: return QMessageBox::Critical;
    case MessageBox::Icon::Warning: return QMessageBox::Warning;
    case MessageBox::Icon::Question: return QMessageBox::Question;
    case MessageBox::Icon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    MessageBox::Answer answer;
};

// The first pair in each list becomes the default button when the box names no default answer.
std::vector<ButtonAnswer> ButtonsOf(MessageBox::Buttons buttons)
{
    using A = MessageBox::Answer;
    switch (buttons) {
    case MessageBox::Buttons::Ok: return {{QMessageBox::Ok, A::Ok}};
    case MessageBox::Buttons::OkCancel: return {{QMessageBox::Ok, A::Ok}, {QMessageBox::Cancel, A::Cancel}};
    case MessageBox::Buttons::YesNo: return {{QMessageBox::Yes, A::Yes}, {QMessageBox::No, A::No}};
    case MessageBox::Buttons::YesNoCancel:
        return {{QMessageBox::Yes, A::Yes}, {QMessageBox::No, A::No}, {QMessageBox::Cancel, A::Cancel}};
    case MessageBox::Buttons::RetryCancel:
        return {{QMessageBox::Retry, A::Retry}, {QMessageBox::Cancel, A::Cancel}};
    case MessageBox::Buttons::AbortRetryIgnore:
        return {{QMessageBox::Abort, A::Abort}, {QMessageBox::Retry, A::Retry}, {QMessageBox::Ignore, A::Ignore}};
    }
    return {{QMessageBox::Ok, A::Ok}};
}

} // namespace

// For example, YesNo closes as No and AbortRetryIgnore closes as Abort; every set that has Cancel
// closes as Cancel.
MessageBox::Answer MessageBox::EscapeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    }
    return Answer::Cancel;
}

MessageBox::Answer MessageBox::show(const Box& box, QWidget* parent)
{
    // A script answers before any widget is built, so a test never enters a modal loop.
    if (s_script)
        return s_script->answer(box);

    // Works on a copy of the text and turns the program's "\r\n" line ends into plain "\n".
    QMessageBox dialog(QtIcon(box.icon), box.title, QString(box.text).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                       QMessageBox::NoButton, parent);
    QMessageBox::StandardButtons standard;
    const auto choices = ButtonsOf(box.buttons);
    for (const auto& choice : choices)
        standard |= choice.button;
    dialog.setStandardButtons(standard);
    // Example: YesNoCancel with defaultAnswer Cancel makes Cancel the default; with no default, or
    // with one such as Retry that the set lacks, Yes stays the default.
    QMessageBox::StandardButton defaultButton = choices.front().button;
    for (const auto& choice : choices) {
        if (box.defaultAnswer == choice.answer)
            defaultButton = choice.button;
    }
    dialog.setDefaultButton(defaultButton);
    // exec returns the standard button that was pressed; a value matching none of the choices is
    // treated as closing the box.
    const int clicked = dialog.exec();
    for (const auto& choice : choices) {
        if (clicked == choice.button)
            return choice.answer;
    }
    return EscapeAnswer(box.buttons);
}

MessageBox::Answer MessageBox::show(const QString& text, Buttons buttons, Icon icon, const QString& title,
                                    QWidget* parent)
{
    return show(Box{title, icon, buttons, text}, parent);
}

MessageBox::Answer MessageBox::show(const QString& text, QWidget* parent, Buttons buttons, Icon icon)
{
    return show(Box{QString::fromLatin1(kDefaultTitle), icon, buttons, text}, parent);
}

void MessageBox::setNextAnswer(Answer answer)
{
    // Without a script there is no queue to hold the answer, so a stray call fails loudly instead
    // of being lost.
    if (!s_script)
        throw std::logic_error("MessageBox::setNextAnswer needs a live MessageBoxScript");
    s_script->setNextAnswer(answer);
}

// Makes this script current and remembers the one it hides.
MessageBoxScript::MessageBoxScript()
    : m_previous(MessageBox::s_script)
{
    MessageBox::s_script = this;
}

MessageBoxScript::~MessageBoxScript()
{
    // Restores the hidden script, so an outer script resumes answering.
    MessageBox::s_script = m_previous;
}

void MessageBoxScript::clear()
{
    m_answers.clear();
    m_boxes.clear();
}

MessageBox::Answer MessageBoxScript::answer(const MessageBox::Box& box)
{
    // The box is recorded before it is answered, so boxes() also holds boxes answered by escape.
    m_boxes.push_back(box);
    if (m_answers.empty())
        return MessageBox::EscapeAnswer(box.buttons);
    // Queued answers are used first in, first out, one per box.
    const MessageBox::Answer next = m_answers.front();
    m_answers.pop_front();
    return next;
}

} // namespace quernal
