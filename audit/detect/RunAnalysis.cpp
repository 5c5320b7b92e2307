/*
 * Reads the characters on one side of a two-digit year through one Analysis object per call; the
 * four entry points differ only in the AnalysisShape, which sets the window, the direction and the
 * limits. Run clears the candidate's run arrays and windows, then copies the text into the window
 * so that the character next to the year sits at the start index. It then walks run by run,
 * recording window indexes into the RunArrays of ScanState. Every exit goes through Finish, which
 * drops over-long or trailing separator runs and then, except in one early return, lets
 * DecideRemedial set NeedsRemedial from what is left.
 */
#include "audit/detect/RunAnalysis.h"

#include <algorithm>
#include <span>

namespace quernal {

namespace {

enum class RunClass { None, Separator, Month, Day };

// Reads begin at index 1 (after) or at lastIndex (before), and before-reads stop at idx > 0, so a
// recorded index is never 0 and 0 can mean nothing recorded.
struct AnalysisShape {
    bool wide;
    bool after;
    int lastIndex;       // right-aligned fill puts the text's last character here
    int step;
    int scanLimit;       // after-routines read while idx < scanLimit
};

// Before-shapes put the text's last character at lastIndex and read leftwards; after-shapes put
// the first character at 1 and read rightwards. The wide shapes step two bytes, so they read one
// byte of each UTF-16LE character.
constexpr AnalysisShape kBefore{false, false, 11, -1, 0};
constexpr AnalysisShape kBeforeWide{true, false, 22, -2, 0};
constexpr AnalysisShape kAfter{false, true, 0, 1, 12};
constexpr AnalysisShape kAfterWide{true, true, 0, 2, 23};

bool IsYear(int ch) { return ch == 'y' || ch == 'Y'; }
bool IsMonth(int ch) { return ch == 'm' || ch == 'M'; }
bool IsDay(int ch) { return ch == 'd' || ch == 'D'; }
// "[!mMdDyY]": one character, none of the date letters (an empty element is no character).
bool IsSeparatorClass(int ch) { return ch != kEmptyChar && !IsYear(ch) && !IsMonth(ch) && !IsDay(ch); }

bool MatchesClass(int ch, RunClass cls)
{
    switch (cls) {
    case RunClass::Separator: return IsSeparatorClass(ch);
    case RunClass::Month: return IsMonth(ch);
    case RunClass::Day: return IsDay(ch);
    case RunClass::None: break;
    }
    return false;
}

class Analysis {
public:
    Analysis(const AnalysisShape& shape, ScanState& state, const SeparatorTable& separators)
        : m_shape(shape), m_state(state), m_separators(separators),
          m_window(shape.wide ? std::span<int>(state.WideCharWindow) : std::span<int>(state.CharWindow))
    {
    }

    void Run(std::string_view text);

private:
    void Fill(std::string_view text);
    bool InRange(int idx) const { return m_shape.after ? idx < m_shape.scanLimit : idx > 0; }
    int At(int idx) const
    {
        return idx >= 0 && idx < static_cast<int>(m_window.size()) ? m_window[static_cast<std::size_t>(idx)] : kEmptyChar;
    }
    void Finish();

    const AnalysisShape& m_shape;
    ScanState& m_state;
    const SeparatorTable& m_separators;
    std::span<int> m_window;

    int m_runLen = 0;
    RunClass m_cls = RunClass::None;
    // Names the array of the latest separator run as a ClearRunArrays selector; it is empty until
    // one is seen, and an empty selector clears nothing.
    std::string_view m_lastSep;
    // The active flags mark only the run being extended and are reset when it ends; the seen flags
    // last for the whole text, so a second month or day run can be recognised.
    bool m_sepActive1 = false, m_sepActive2 = false, m_monthActive = false, m_dayActive = false;
    bool m_monthSeen = false, m_daySeen = false;
};

void Analysis::Fill(std::string_view text)
{
    // Characters that would fall outside the window are left out; the scan never reads
    // past the last index it uses, so the analysis goes on as if they were not there.
    const int length = static_cast<int>(text.size());
    const int size = static_cast<int>(m_window.size());
    for (int k = 0; k < length; ++k) {
        // Example: kBefore with "ab" puts b at 11 and a at 10; kAfter with "ab" puts a at 1 and b
        // at 2.
        const int index = m_shape.after ? k + 1 : m_shape.lastIndex - k;
        const int source = m_shape.after ? k : length - 1 - k;
        if (index >= 0 && index < size)
            m_window[static_cast<std::size_t>(index)] = static_cast<unsigned char>(text[static_cast<std::size_t>(source)]);
    }
}

void Analysis::Run(std::string_view text)
{
    const std::int64_t p0 = m_state.LastAnalysedPos;
    // Starts false because a before-analysis that finds no letter returns from Finish without
    // calling DecideRemedial.
    m_state.NeedsRemedial = false;
    ClearRunArrays("All", m_state);
    Fill(text);

    RunArrays& runs = m_state.runs;
    bool sepSeen1 = false;
    bool sepSeen2 = false;
    int idx = m_shape.after ? 1 : m_shape.lastIndex;
    int ch = At(idx);

    // A year letter right beside the year ends the walk at once; Finish then finds no letter and
    // clears everything.
    if (!IsYear(ch)) {
        while (InRange(idx) && ch != kEmptyChar && !IsYear(ch)) {
            if (IsSeparatorClass(ch)) {
                if (m_separators.IsNonSeparator(static_cast<unsigned char>(ch)))
                    break;
                // A third separator run ends the walk without being recorded.
                if (!sepSeen1) {
                    runs.Array_Sep1[1] = idx;
                    sepSeen1 = m_sepActive1 = true;
                    m_lastSep = "Array_Sep1";
                } else if (sepSeen2) {
                    break;
                } else {
                    runs.Array_Sep2[1] = idx;
                    sepSeen2 = m_sepActive2 = true;
                    m_lastSep = "Array_Sep2";
                }
                m_cls = RunClass::Separator;
                m_runLen = 1;
            }
            if (IsMonth(ch)) {
                // A second month run stops the walk before it is recorded and drops the latest
                // separator run, the one that came before it.
                if (m_monthSeen) {
                    ClearRunArrays(m_lastSep, m_state);
                    break;
                }
                m_cls = RunClass::Month;
                runs.Array_M[1] = idx;
                m_monthSeen = m_monthActive = true;
                m_runLen = 1;
            }
            if (IsDay(ch)) {
                if (m_daySeen) {
                    ClearRunArrays(m_lastSep, m_state);
                    break;
                }
                m_cls = RunClass::Day;
                runs.Array_D[1] = idx;
                m_daySeen = m_dayActive = true;
                m_runLen = 1;
            }

            // Extend the run until it ends normally, or give up on the whole text when it
            // runs too long or meets a listed non-separator.
            for (;;) {
                // The character that ends the run stays in ch, so the outer loop classifies it
                // next instead of skipping it.
                idx += m_shape.step;
                ch = At(idx);
                if (!InRange(idx) || !MatchesClass(ch, m_cls))
                    break;
                ++m_runLen;
                if (m_runLen <= 3) {
                    if (m_sepActive1)
                        runs.Array_Sep1[static_cast<std::size_t>(m_runLen)] = idx;
                    if (m_sepActive2)
                        runs.Array_Sep2[static_cast<std::size_t>(m_runLen)] = idx;
                }
                if (m_runLen <= 5) {
                    if (m_monthActive)
                        runs.Array_M[static_cast<std::size_t>(m_runLen)] = idx;
                    if (m_dayActive)
                        runs.Array_D[static_cast<std::size_t>(m_runLen)] = idx;
                }
                const bool sepActive = m_sepActive1 || m_sepActive2;
                // MatchesClass takes a listed character into a separator run, so this check comes
                // after it is recorded. Forcing the length to 5 makes Finish clear that
                // separator's array.
                if (sepActive && m_separators.IsNonSeparator(static_cast<unsigned char>(ch))) {
                    m_runLen = 5;
                    Finish();
                    return;
                }
                // Separator arrays hold three positions and letter arrays hold five; one character
                // more ends the analysis, and Finish drops the over-long run.
                if ((sepActive && m_runLen > 3) || ((m_monthActive || m_dayActive) && m_runLen > 5)) {
                    Finish();
                    return;
                }
            }

            if (m_cls == RunClass::Day || m_cls == RunClass::Month) {
                // After the year, window index idx-1 holds text offset idx-2, so "mm" ends at idx
                // 3 and gives p0+1, the offset of its last character. Before the year, "-dd" ends
                // at idx 9 and gives RunStartBack 11 - 9 = 2.
                if (m_shape.after)
                    m_state.LastAnalysedPos = p0 + idx - 2;
                else
                    m_state.RunStartBack = m_shape.lastIndex - idx;
            }
            // m_cls and m_runLen outlive this reset, so Finish still sees the class and length of
            // the last run.
            m_sepActive1 = m_sepActive2 = m_monthActive = m_dayActive = false;
        }
    }
    Finish();
}

void Analysis::Finish()
{
    // With neither letter seen, nothing is kept. The before-analysis stops here with NeedsRemedial
    // false; the after-analysis sets FourDigitYear, which DecideRemedial turns into NeedsRemedial
    // true.
    if (!m_monthSeen && !m_daySeen) {
        ClearRunArrays("All", m_state);
        if (!m_shape.after)
            return;
        m_state.FourDigitYear = true;
    }
    // The inner conditions hold only when Run returned early with a run still active.
    if (m_runLen > 3 && m_cls == RunClass::Separator) {
        if (m_sepActive1)
            ClearRunArrays("Array_Sep1", m_state);
        else if (m_sepActive2)
            ClearRunArrays("Array_Sep2", m_state);
    }
    if (m_runLen > 5 && (m_cls == RunClass::Day || m_cls == RunClass::Month)) {
        if (m_monthActive) {
            ClearRunArrays("Array_M", m_state);
            ClearRunArrays(m_lastSep, m_state);
        } else if (m_dayActive) {
            ClearRunArrays("Array_D", m_state);
            ClearRunArrays(m_lastSep, m_state);
        }
    }
    // A separator run that ends the text has no letter beyond it, so it is dropped.
    if (m_cls == RunClass::Separator)
        ClearRunArrays(m_lastSep, m_state);
    DecideRemedial(m_state);
}

// Checks elements 1 to last; element 0 is never written.
template <std::size_t N>
bool AnyRecorded(const std::array<int, N>& values, std::size_t last)
{
    return std::any_of(values.begin() + 1, values.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                       [](int v) { return v != 0; });
}

} // namespace

void AnalyseBefore(std::string_view text, ScanState& state, const SeparatorTable& separators)
{
    Analysis(kBefore, state, separators).Run(text);
}

void AnalyseAfter(std::string_view text, ScanState& state, const SeparatorTable& separators)
{
    Analysis(kAfter, state, separators).Run(text);
}

void AnalyseBeforeWide(std::string_view text, ScanState& state, const SeparatorTable& separators)
{
    Analysis(kBeforeWide, state, separators).Run(text);
}

void AnalyseAfterWide(std::string_view text, ScanState& state, const SeparatorTable& separators)
{
    Analysis(kAfterWide, state, separators).Run(text);
}

void ClearRunArrays(std::string_view selector, ScanState& state)
{
    RunArrays& runs = state.runs;
    // Matching is exact, so a selector such as "all" or "" clears nothing.
    const bool all = selector == "All";
    if (all || selector == "Array_Sep1")
        runs.Array_Sep1.fill(0);
    if (all || selector == "Array_Sep2")
        runs.Array_Sep2.fill(0);
    if (all || selector == "Array_M" || selector == "Array_MD")
        runs.Array_M.fill(0);
    if (all || selector == "Array_D" || selector == "Array_MD")
        runs.Array_D.fill(0);
    if (all) {
        state.CharWindow.fill(kEmptyChar);
        state.WideCharWindow.fill(kEmptyChar);
    }
}

void DecideRemedial(ScanState& state)
{
    const RunArrays& runs = state.runs;
    // Only the first three positions of each letter run count. "mm" gives 2 and sets
    // NeedsRemedial; a lone "d" gives 1 and needs a separator or FourDigitYear to do so.
    const int letterPositions = static_cast<int>(
        std::count_if(runs.Array_M.begin() + 1, runs.Array_M.begin() + 4, [](int v) { return v != 0; })
        + std::count_if(runs.Array_D.begin() + 1, runs.Array_D.begin() + 4, [](int v) { return v != 0; }));
    state.NeedsRemedial = state.FourDigitYear || AnyRecorded(runs.Array_Sep1, 3) || AnyRecorded(runs.Array_Sep2, 3)
                          || letterPositions >= 2;
}

} // namespace quernal
