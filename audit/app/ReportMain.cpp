// quernal-report: prints a report template of the program folder to a PDF file, without a window.

#include "audit/report/ReportRenderer.h"
#include "audit/report/ReportRun.h"
#include "audit/store/ProgramFolder.h"

#include <QGuiApplication>
#include <QPdfWriter>
#include <QSaveFile>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

void PrintUsage(std::ostream& out)
{
    out << "Usage: quernal-report TEMPLATE --pdf FILE [--program-folder DIR]\n"
           "\n"
           "Prints the report template TEMPLATE (for example qn1.rpt, a template of the program\n"
           "folder, or a path holding a \"/\") with the data file the template names, into the\n"
           "PDF file FILE. The program folder is DIR when given, else $TQX_HOME, else the folder\n"
           "recorded by quernal-setup, else $XDG_DATA_HOME/tqx/.\n"
           "\n"
           "Exit status: 0 when the PDF was written, 1 when the template or its data cannot be\n"
           "used (the reason on standard error), 2 for wrong arguments.\n";
}

struct Options {
    std::string templateName;
    std::string pdf;
    std::optional<std::string> programFolder;
};

// Nothing when the arguments are wrong.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    bool hasPdf = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--pdf" || argument == "--program-folder") {
            if (i + 1 == argc || argv[i + 1][0] == '\0')
                return std::nullopt;
            if (argument == "--pdf") {
                if (hasPdf)
                    return std::nullopt;
                hasPdf = true;
                options.pdf = argv[++i];
            } else {
                if (options.programFolder)
                    return std::nullopt;
                options.programFolder = quernal::WithTrailingSlash(argv[++i]);
            }
        } else if (argument.empty() || argument[0] == '-' || !options.templateName.empty()) {
            return std::nullopt;
        } else {
            options.templateName = argument;
        }
    }
    if (options.templateName.empty() || !hasPdf)
        return std::nullopt;
    return options;
}

// Standard error carries the report's own failure only: Qt's notes about the session it runs
// in (no runtime folder, no fonts configured) would read as faults of the report.
void KeepSeriousQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << message.toStdString() << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(std::cout);
            return 0;
        }
    }
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        PrintUsage(std::cerr);
        return 2;
    }

    // Fonts and painting need an application object, never a display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(KeepSeriousQtMessages);
    QGuiApplication application(argc, argv);

    try {
        const std::string programFolder =
            options->programFolder ? *options->programFolder : quernal::ResolveProgramFolder();
        quernal::ReportRun run(programFolder, options->templateName, {});
        run.check();
        // A report that fails halfway leaves no half-written file, nor harms an earlier one.
        QSaveFile file(QString::fromStdString(options->pdf));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("The PDF file " + options->pdf + " cannot be written: " +
                                     file.errorString().toStdString());
        int pages = 0;
        {
            QPdfWriter pdf(&file);
            pdf.setTitle(QString::fromStdString(run.reportTemplate().title));
            pdf.setCreator(QStringLiteral("TQX 2000 PC Audit"));
            quernal::SetReportPageLayout(run.reportTemplate(), pdf);
            pages = run.print(pdf, quernal::HeadingForThisPc());
        }
        if (!file.commit())
            throw std::runtime_error("The PDF file " + options->pdf + " cannot be written: " +
                                     file.errorString().toStdString());
        std::cout << options->pdf << ": " << pages << (pages == 1 ? " page" : " pages") << "\n";
    } catch (const std::exception& error) {
        std::cerr << "quernal-report: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
