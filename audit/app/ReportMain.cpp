// quernal-report: prints a report template to a PDF file, without a window, from the program
// folder's databases or from the fleet store.

#include "audit/app/HelpOption.h"
#include "audit/fleet/FleetReportData.h"
#include "audit/fleet/StoreConnection.h"
#include "audit/fleet/StoreUrl.h"
#include "audit/platform/ProgramFolder.h"
#include "audit/platform/linux/LinuxSystemValues.h"
#include "audit/report/ReportRenderer.h"
#include "audit/report/ReportRun.h"

#include <QGuiApplication>
#include <QPdfWriter>
#include <QSaveFile>

#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// The usage goes to standard output for --help and to standard error after wrong arguments, where
// it comes with exit 2.
void PrintUsage(std::ostream& out)
{
    out << "Usage: quernal-report TEMPLATE --pdf FILE [--program-folder DIR]\n"
           "       quernal-report --store URL TEMPLATE --pdf FILE [--computer ID] [--program-folder DIR]\n"
           "\n"
           "Prints the report template TEMPLATE (for example qn1.rpt, a template of the program\n"
           "folder, or a path holding a \"/\") with the data file the template names, into the\n"
           "PDF file FILE. The program folder is DIR when given, else $TQX_HOME, else the folder\n"
           "recorded by quernal-setup, else $XDG_DATA_HOME/tqx/.\n"
           "\n"
           "With --store the rows come from the fleet store at URL (a libpq connection string or\n"
           "postgresql:// URI without a password; the password comes from ~/.pgpass, $PGPASSFILE\n"
           "or $PGPASSWORD): the rows every PC holds now, the template's data file aside. Where a\n"
           "section lists files or other rows of single PCs, its first column \"PC\" names each\n"
           "row's computer and each PC's rows come together. --computer ID limits every section\n"
           "to one PC: ID is its machine key or its computer name (Comp_ID); a name that several\n"
           "PCs share is refused with their keys. Fleet.rpt counts the PCs and files with short\n"
           "dates per company.\n"
           "\n"
           "Exit status: 0 when the PDF was written, 1 when the template, its data or the fleet\n"
           "store cannot be used (the reason on standard error; no PDF is written), 2 for wrong\n"
           "arguments, a store URL that holds a password among them.\n";
}

// Filled by ParseOptions: programFolder, when present, already ends in a slash, and computer is
// present only together with store.
struct Options {
    std::string templateName;
    std::string pdf;
    std::optional<std::string> programFolder;
    std::optional<std::string> store;
    std::optional<std::string> computer;
};

// Nothing when the arguments are wrong.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    // Each option takes the next argument as its value and may be given once; the one other
    // argument is the template. For example "qn1.rpt --pdf a.pdf --pdf b.pdf" is refused at the
    // second --pdf, and "--computer X qn1.rpt --pdf a.pdf" is refused at the end because
    // --computer needs --store.
    Options options;
    bool hasPdf = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--pdf" || argument == "--program-folder" || argument == "--store" ||
            argument == "--computer") {
            // A missing or empty value is refused, so an empty --pdf can never stand for a given
            // one.
            if (i + 1 == argc || argv[i + 1][0] == '\0')
                return std::nullopt;
            const std::string value = argv[++i];
            if (argument == "--pdf") {
                if (hasPdf)
                    return std::nullopt;
                hasPdf = true;
                options.pdf = value;
            } else {
                // One reference picks the optional that this option fills, so all three options
                // share the duplicate check and the assignment.
                std::optional<std::string>& option = argument == "--program-folder" ? options.programFolder
                                                     : argument == "--store"        ? options.store
                                                                                    : options.computer;
                if (option)
                    return std::nullopt;
                option = argument == "--program-folder" ? quernal::WithTrailingSlash(value) : value;
            }
        } else if (argument.empty() || argument[0] == '-' || !options.templateName.empty()) {
            // An empty argument, any other argument starting with "-", or a second template name
            // is wrong.
            return std::nullopt;
        } else {
            options.templateName = argument;
        }
    }
    if (options.templateName.empty() || !hasPdf || (options.computer && !options.store))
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

// Prints the report into the PDF file. A report that fails halfway leaves no half-written
// file, nor harms an earlier one. Returns the page count.
int WritePdf(const std::string& path, const quernal::ReportTemplate& report,
             const std::function<int(QPagedPaintDevice&)>& print)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, which is how a
    // failure halfway leaves an earlier file untouched.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("The PDF file " + path + " cannot be written: " + file.errorString().toStdString());
    int pages = 0;
    {
        // The writer has its own block so that it is destroyed, finishing the PDF into file,
        // before commit. If print throws, commit is never reached and the temporary file is
        // dropped.
        QPdfWriter pdf(&file);
        pdf.setTitle(QString::fromStdString(report.title));
        pdf.setCreator(QStringLiteral("TQX 2000 PC Audit"));
        quernal::SetReportPageLayout(report, pdf);
        pages = print(pdf);
    }
    if (!file.commit())
        throw std::runtime_error("The PDF file " + path + " cannot be written: " + file.errorString().toStdString());
    return pages;
}

} // namespace

int main(int argc, char** argv)
{
    if (quernal::AnswersVersion(argc, argv, "quernal-report"))
        return 0;
    if (quernal::AsksForHelp(argc, argv)) {
        PrintUsage(std::cout);
        return 0;
    }
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        PrintUsage(std::cerr);
        return 2;
    }
    // A store URL the check finds a problem with, one holding a password among them, is refused
    // with exit 2 before any Qt object or connection is made.
    if (options->store) {
        if (const std::string problem = quernal::StoreUrlProblem(*options->store); !problem.empty()) {
            std::cerr << "quernal-report: " << problem << "\n";
            return 2;
        }
    }

    // Fonts and painting need an application object, never a display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Installed before QGuiApplication is built, so the notes printed while it starts are filtered
    // too.
    qInstallMessageHandler(KeepSeriousQtMessages);
    QGuiApplication application(argc, argv);

    try {
        // --program-folder wins over the resolved folder; being inside the try, a failing
        // resolution ends with 1.
        const std::string programFolder =
            options->programFolder ? *options->programFolder : quernal::ResolveProgramFolder();
        int pages = 0;
        if (options->store) {
            // Connecting, loading the template, adapting it with ShowingThePc and opening every
            // section all happen before WritePdf, so a store or template failure ends the program
            // before the PDF file is opened.
            quernal::StoreConnection store = quernal::StoreConnection::Connect(*options->store, "quernal-report");
            quernal::FleetReportData data(store, options->computer);
            const quernal::ReportTemplate report = data.ShowingThePc(
                quernal::LoadReportTemplate(quernal::ReportTemplatePath(programFolder, options->templateName)));
            for (const quernal::TemplateSection& section : report.sections)
                data.open(report, section);
            quernal::ReportPageHeading heading = quernal::HeadingForThisPc(quernal::LinuxSystemValues().ComputerName());
            // The heading starts as this PC's, but its computer name is replaced by the PCs the
            // data reports, since the rows can come from many PCs.
            heading.computerName = QString::fromStdString(data.ReportedPcs());
            pages = WritePdf(options->pdf, report, [&](QPagedPaintDevice& device) {
                return quernal::RenderReport(report, data, heading, device);
            });
        } else {
            quernal::ReportRun run(programFolder, options->templateName, {});
            // check runs before WritePdf, so a template or data problem throws before the PDF file
            // is opened.
            run.check();
            pages = WritePdf(options->pdf, run.reportTemplate(), [&](QPagedPaintDevice& device) {
                return run.print(device, quernal::HeadingForThisPc(quernal::LinuxSystemValues().ComputerName()));
            });
        }
        // Reached only once WritePdf has committed the file; for example 1 prints "out.pdf: 1
        // page" and 3 prints "out.pdf: 3 pages".
        std::cout << options->pdf << ": " << pages << (pages == 1 ? " page" : " pages") << "\n";
    } catch (const std::exception& error) {
        // Every failure after the argument checks, whether from the store, the template, its data
        // or the PDF file, ends here with exit 1.
        std::cerr << "quernal-report: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
