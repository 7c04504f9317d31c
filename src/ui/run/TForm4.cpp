#include "ui/run/TForm4.h"
#include "ui_TForm4.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <variant>

#include "platform/at_exit.h"
#include "platform/error.h"
#include "platform/files.h"
#include "present/run_checks.h"
#include "ui/common/dialogs.h"
#include "ui/common/enter_presses.h"
#include "ui/common/error_guard.h"
#include "ui/common/font_rule.h"
#include "ui/common/path_text.h"
#include "ui/common/throttle.h"
#include "ui/run/pending_list.h"
#include "ui/run/run_date.h"

namespace arvento::ui {

namespace {
// The window as specified, and the run report below it.
constexpr int kFormWidth = 472;
constexpr int kFormHeight = 412;
constexpr int kReportTop = kFormHeight;
constexpr int kReportListHeight = 120;
} // namespace

TForm4::TForm4(QWidget* owner, RunRequest request)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui_(std::make_unique<Ui::TForm4Form>())
    , request_(std::move(request))
    , locale_(QLocale::system())
{
    ui_->setupUi(this);
    setFixedSize(kFormWidth, kFormHeight);
    locale_.setNumberOptions(QLocale::OmitGroupSeparator);

    pending_ = new PendingList(this);
    ui_->ListBox1->setModel(pending_);
    ui_->ListBox1->viewport()->installEventFilter(this);
    // A pass takes the top entry off only while it is the selected one.
    connect(ui_->ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        Guard([this] {
            if (!pending_->empty())
                rules_->SelectionChanged(ui_->ListBox1->selectionModel()->isSelected(pending_->index(0)));
        });
    });

    // A line of its own under the progress box, for a drive that hangs.
    waitingLabel_ = new QLabel(this);
    waitingLabel_->setObjectName(QStringLiteral("WaitingLabel"));
    waitingLabel_->setGeometry(8, 364, 456, 13);
    waitingLabel_->hide();
    // The run report, below the specified controls: shown when a pass ends,
    // the window growing to hold it. Read by keyboard and screen reader, and
    // its lines can be selected and copied.
    reportLabel_ = new QLabel(this);
    reportLabel_->setObjectName(QStringLiteral("ReportLabel"));
    reportLabel_->setGeometry(8, kReportTop, 456, 16);
    reportLabel_->hide();
    reportList_ = new QPlainTextEdit(this);
    reportList_->setObjectName(QStringLiteral("ReportList"));
    reportList_->setReadOnly(true);
    reportList_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    reportList_->setFocusPolicy(Qt::StrongFocus);
    reportList_->setTabChangesFocus(true);
    reportList_->setLineWrapMode(QPlainTextEdit::NoWrap);
    reportList_->setAccessibleName(QStringLiteral("Files left out"));
    reportList_->setGeometry(8, kReportTop + 20, 456, kReportListHeight);
    reportList_->hide();
    driveWatch_.setInterval(250);
    connect(&driveWatch_, &QTimer::timeout, this, [this] { Guard([this] { rules_->WatchDrive(); }); });

    rules_ = std::make_unique<present::RunWindowRules>(static_cast<present::RunWindowView&>(*this), request_.set,
                                                       request_.setFile);
    rules_->SetLeftBehind(request_.leftBehind);
    reports_ = new Throttle(this, [this] { Guard([this] { rules_->Take(); }); });
    rules_->Mailbox().setWake([reports = reports_] { reports->poke(); });

    connect(ui_->Button4, &QPushButton::clicked, this, Guarded(this, &TForm4::Button4Click));
    connect(ui_->Button1, &QPushButton::clicked, this, Guarded(this, &TForm4::Button1Click));
    connect(ui_->Button3, &QPushButton::clicked, this, Guarded(this, &TForm4::Button3Click));
    // Enter presses the focused button; none is a default button that Enter
    // would press from the file list.
    for (QPushButton* button : {ui_->Button4, ui_->Button1, ui_->Button3})
        PressWithEnter(button);

    Guard([this] { FormCreate(); });

    // Centred over its opener.
    if (owner)
        move(owner->frameGeometry().center() - rect().center());
}

TForm4::~TForm4()
{
    // A worker stuck on the drive is left to itself; any other is stopped
    // and waited for (it finishes the file in hand).
    rules_.reset();
    restoreCursor();
}

void TForm4::FormCreate()
{
    ApplyFontRule(this); // ui_->Label9 keeps its own font
    // Labels that size themselves to their text, now in the window's font.
    for (QLabel* label : {ui_->Label6, ui_->Label10, ui_->Label3, ui_->Label5, ui_->Label7, ui_->Label8, ui_->Label11})
        label->adjustSize();
    // A caption that grew with the font pushes its value to the right instead
    // of running under it; the pair after "Data to copy :" moves along.
    constexpr int gap = 6;
    const auto after = [](QLabel* caption) { return caption->geometry().right() + 1 + gap; };
    const int nameRight = ui_->Label9->geometry().right();
    if (after(ui_->Label6) > ui_->Label9->x())
        ui_->Label9->setGeometry(after(ui_->Label6), ui_->Label9->y(), nameRight + 1 - after(ui_->Label6),
                                 ui_->Label9->height());
    if (after(ui_->Label3) > ui_->Label4->x())
        ui_->Label4->move(after(ui_->Label3), ui_->Label4->y());
    if (after(ui_->Label7) > ui_->Label8->x()) {
        const int shift = after(ui_->Label7) - ui_->Label8->x();
        ui_->Label8->move(ui_->Label8->x() + shift, ui_->Label8->y());
        ui_->Label11->move(ui_->Label11->x() + shift, ui_->Label11->y());
        ui_->Label12->move(ui_->Label12->x() + shift, ui_->Label12->y());
    }
    if (after(ui_->Label11) > ui_->Label12->x())
        ui_->Label12->move(after(ui_->Label11), ui_->Label12->y());
    ui_->Label9->setText(request_.caption);
    setWindowTitle(request_.caption);
}

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The caption is the set name, also when that is empty; the toolkit would
    // hand a window manager the program's name for an empty title instead. A
    // blank reaches the window manager as it is and shows as nothing.
    if (windowTitle().isEmpty() && windowHandle())
        windowHandle()->setTitle(QStringLiteral(" "));
    if (!activated_) {
        activated_ = true;
        // Once the window has painted, so the list can be seen filling.
        QTimer::singleShot(0, this, [this] { Guard([this] { FormActivate(); }); });
    }
}

void TForm4::FormActivate()
{
    rules_->FormActivate();
    driveWatch_.start();
}

void TForm4::Button4Click()
{
    rules_->Start(PathBytes(RunDateText(QDateTime::currentDateTime())));
}

void TForm4::Button1Click()
{
    rules_->StopPause();
}

void TForm4::Button3Click()
{
    reject();
}

void TForm4::reject()
{
    // Escape, the window manager's close and Close all end here.
    if (!rules_->MayClose())
        return;
    QDialog::reject();
}

void TForm4::closeEvent(QCloseEvent* event)
{
    if (!ui_->Button3->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event); // goes through reject()
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->ListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Anywhere in the list, as the list box reports it: the selected entry
        // opens, once the list has dealt with the click itself.
        QMetaObject::invokeMethod(
            this, [this] { Guard([this] { ListBox1DblClick(); }); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void TForm4::ListBox1DblClick()
{
    const QModelIndexList selected = ui_->ListBox1->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // The desktop's default application; what it makes of the file is its affair.
    QDesktopServices::openUrl(LocalFileUrl(pending_->entry(selected.first().row())));
}

QString TForm4::MegabytesText(double megabytes) const
{
    return locale_.toString(megabytes, 'f', 2) + QStringLiteral(" MB");
}

void TForm4::restoreCursor()
{
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

void TForm4::EnableButton(present::RunButton button, bool enabled)
{
    switch (button) {
    case present::RunButton::Start:
        ui_->Button4->setEnabled(enabled);
        break;
    case present::RunButton::StopPause:
        ui_->Button1->setEnabled(enabled);
        break;
    case present::RunButton::Close:
        ui_->Button3->setEnabled(enabled);
        break;
    }
}

void TForm4::SetWaitCursor(bool wait)
{
    if (!wait) {
        restoreCursor();
    } else if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
}

void TForm4::AppendPending(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        pending_->append(path);
}

void TForm4::TakeTopPending(int count)
{
    for (int i = 0; i < count && !pending_->empty(); ++i)
        pending_->removeFirst();
}

int TForm4::PendingCount() const
{
    return pending_->count();
}

void TForm4::PublishPending()
{
    pending_->publish();
}

void TForm4::SelectTop()
{
    const QModelIndex top = pending_->index(0);
    if (!ui_->ListBox1->selectionModel()->isSelected(top) || ui_->ListBox1->currentIndex() != top)
        ui_->ListBox1->setCurrentIndex(top);
    // Scrolled into view: the top entry is in view at the top. (scrollTo()
    // would lay out the whole list again for every entry.)
    ui_->ListBox1->verticalScrollBar()->setValue(0);
}

void TForm4::ShowFileCount(const std::string& count)
{
    SetGrowingLabel(ui_->Label12, QString::fromStdString(count));
}

void TForm4::ShowMegabytes(double megabytes)
{
    SetGrowingLabel(ui_->Label8, MegabytesText(megabytes));
}

void TForm4::ShowCurrentFile(const std::string& path)
{
    SetGrowingLabel(ui_->Label4, ShownPath(path));
}

void TForm4::SetFileBarMaximum(int maximum)
{
    ui_->ProgressBar1->setRange(0, maximum);
}

void TForm4::SetFileBarPosition(int position)
{
    ui_->ProgressBar1->setValue(position);
}

void TForm4::SetOverallPercent(int percent)
{
    ui_->ProgressBar2->setValue(percent);
}

void TForm4::ShowWaiting(const std::optional<std::string>& text)
{
    if (!text) {
        waitingLabel_->hide();
        return;
    }
    const QString shown = ShownPath(*text);
    waitingLabel_->setToolTip(shown);
    waitingLabel_->setText(waitingLabel_->fontMetrics().elidedText(shown, Qt::ElideMiddle, waitingLabel_->width()));
    waitingLabel_->show();
}

void TForm4::ShowReport(const present::RunReport& report)
{
    const QString heading = QString::fromStdString(report.heading);
    reportLabel_->setText(heading);
    reportLabel_->setAccessibleName(heading);
    reportLabel_->show();
    const bool list = !report.lines.empty();
    if (list && reportLines_ != report.lines.size()) {
        QStringList lines;
        for (const std::string& line : report.lines)
            lines.append(ShownPath(line));
        reportList_->setPlainText(lines.join(QLatin1Char('\n')));
        reportLines_ = report.lines.size();
    }
    reportList_->setVisible(list);
    // The specified controls keep their places; the window grows below them.
    setFixedSize(kFormWidth, kReportTop + 20 + (list ? kReportListHeight + 8 : 4));
}

void TForm4::ShowNotEnoughSpace(const std::string& text)
{
    MessageDlgPos(QString::fromStdString(text), DlgType::Error, mbOK, request_.messageOrigin.x() + 150,
                  request_.messageOrigin.y() + 150);
}

void TForm4::ShowSourceGone(const std::string& text)
{
    MessageDlg(ShownPath(text), DlgType::Information, mbOK);
}

OverwriteAnswer TForm4::AskOverwrite(const std::string& text)
{
    return present::OverwriteAnswerFor(MessageDlg(ShownPath(text), DlgType::Warning, present::kOverwriteButtons));
}

void TForm4::ShowDirectoryFailed(const std::string& text)
{
    ShowMessage(ShownPath(text));
}

void TForm4::ShowError(const std::string& text)
{
    ShowErrorBox(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TForm4::ListingShown()
{
    // Tests and tools can see when the listing is over.
    setProperty("listed", true);
    emit listingEnded();
}

void TForm4::FileDealtWith()
{
    emit fileDealtWith();
}

void TForm4::PassSettled()
{
    emit passEnded();
}

void TForm4::SetGrowingLabel(QLabel* label, const QString& text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}

RunOutcome OpenRunWindow(QWidget* owner, const RunRequest& request)
{
    QPointer<TForm4> form = new TForm4(owner, request);
    for (const char* button : {"Button1", "Button4"})
        form->findChild<QPushButton*>(QLatin1String(button))->setEnabled(false);
    form->exec();
    RunOutcome outcome;
    if (form) {
        outcome.started = form->RunStarted();
        outcome.filesLeftOut = form->FilesLeftOut();
    }
    delete form.data();
    return outcome;
}

} // namespace arvento::ui
