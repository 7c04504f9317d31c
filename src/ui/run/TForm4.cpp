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
            if (passRunning_ && !selectingTop_ && !pending_->empty())
                session_->SetTopSelected(ui_->ListBox1->selectionModel()->isSelected(pending_->index(0)));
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
    connect(&driveWatch_, &QTimer::timeout, this, [this] { Guard([this] { watchDrive(); }); });

    session_ = std::make_unique<RunSession>(request_.set, request_.setFile);
    reports_ = new Throttle(this, [this] { Guard([this] { takeReports(); }); });
    session_->mailbox().setWake([reports = reports_] { reports->poke(); });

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
    if (session_ && session_->Working() && session_->CurrentActivity().idle >= kDriveWait)
        session_->LeaveBehind(request_.leftBehind ? *request_.leftBehind : ownLeftBehind_);
    session_.reset();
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
    if (session_->Working())
        return;
    bytesListed_ = 0;
    if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
    ui_->Button3->setEnabled(false);
    ui_->ProgressBar2->setValue(0);
    session_->StartListing();
    driveWatch_.start();
}

void TForm4::restoreCursor()
{
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

void TForm4::takeReports()
{
    // A message box opened for one value runs the event loop; values that
    // arrive meanwhile wait until this batch is through, so they keep their order.
    if (taking_) {
        takeAgain_ = true;
        return;
    }
    taking_ = true;
    AtExit done([this] { taking_ = false; });
    do {
        takeAgain_ = false;
        for (RunEvent& event : session_->mailbox().take())
            std::visit([this](auto& value) { take(value); }, event);
        ShowCounts();
        if (passRunning_)
            selectTop();
    } while (takeAgain_);
}

void TForm4::take(run_event::FilesFound& found)
{
    for (const std::string& path : found.paths)
        pending_->append(path);
    bytesListed_ = found.bytesListed;
    countsChanged_ = true;
}

void TForm4::take(const run_event::ListingEnded& ended)
{
    pending_->publish();
    // The counts as listed; an empty list leaves them as drawn.
    ShowCounts();
    if (!pending_->empty()) {
        ui_->Button1->setEnabled(false);
        ui_->Button4->setEnabled(true);
    } else {
        SetGrowingLabel(ui_->Label12, QStringLiteral("0"));
        // Nothing to start: what could not be listed (a source folder that
        // cannot be read) is shown now, as a pass would show it.
        if (!leftOut_.isEmpty())
            showReport();
    }
    ui_->Button3->setEnabled(true);
    driveWatch_.stop();
    waitingLabel_->hide();
    restoreCursor();
    // Tests and tools can see when the listing is over.
    setProperty("listed", true);
    emit listingEnded();
    if (!ended.error.empty())
        throw Error(ended.error);
}

void TForm4::Button4Click()
{
    // Start stays enabled after Stop/Pause while the pass finishes its file;
    // a press then must not begin a second pass inside the running one.
    if (passRunning_ || session_->Working())
        return;
    ui_->Button4->setEnabled(false);
    runStarted_ = true; // also when the check below refuses the run
    stopAsked_ = false;
    // Nothing closes the window while Start checks the room and stamps the date.
    ui_->Button3->setEnabled(false);
    session_->StartPass(PathBytes(RunDateText(QDateTime::currentDateTime())));
    // The room query and the stamp may wait on a drive too.
    driveWatch_.start();
}

void TForm4::take(const run_event::PassNotStarted& refused)
{
    driveWatch_.stop();
    waitingLabel_->hide();
    ui_->Button3->setEnabled(true);
    AtExit settled([this] { emit passEnded(); });
    if (!refused.error.empty())
        throw Error(refused.error);
    MessageDlgPos(QString::fromLatin1(present::kNotEnoughSpace), DlgType::Error, mbOK, request_.messageOrigin.x() + 150,
                  request_.messageOrigin.y() + 150);
    ui_->Button4->setEnabled(true);
}

void TForm4::take(const run_event::PassBegan&)
{
    passRunning_ = true;
    ui_->Button3->setEnabled(false);
    ui_->Button1->setEnabled(true);
    driveWatch_.start();
    selectTop();
}

void TForm4::selectTop()
{
    if (pending_->empty())
        return;
    selectingTop_ = true;
    AtExit done([this] { selectingTop_ = false; });
    const QModelIndex top = pending_->index(0);
    if (!ui_->ListBox1->selectionModel()->isSelected(top) || ui_->ListBox1->currentIndex() != top)
        ui_->ListBox1->setCurrentIndex(top);
    // Scrolled into view: the top entry is in view at the top. (scrollTo()
    // would lay out the whole list again for every entry.)
    ui_->ListBox1->verticalScrollBar()->setValue(0);
}

void TForm4::take(const run_event::Progress& progress)
{
    if (progress.currentFile)
        SetGrowingLabel(ui_->Label4, ShownPath(*progress.currentFile));
    if (progress.fileBarMaximum) {
        // An empty file gets an empty bar, not the toolkit's busy indicator (0..0).
        ui_->ProgressBar1->setRange(0, std::max(*progress.fileBarMaximum, 1));
    }
    if (progress.fileBarPosition)
        ui_->ProgressBar1->setValue(*progress.fileBarPosition);
    if (progress.overallPercent)
        ui_->ProgressBar2->setValue(*progress.overallPercent);
    if (progress.remainingMegabytes)
        SetGrowingLabel(ui_->Label8, MegabytesText(*progress.remainingMegabytes));
}

void TForm4::take(const run_event::EntriesTaken& taken)
{
    for (int i = 0; i < taken.count && !pending_->empty(); ++i) {
        emit fileDealtWith();
        // The selection leaves the entry taken off: that is not the user
        // picking another entry, which would keep the pass's file in hand.
        selectingTop_ = true;
        pending_->removeFirst();
        selectingTop_ = false;
    }
    ShowPendingCount();
}

void TForm4::take(const run_event::Question& question)
{
    if (question.kind == run_event::QuestionKind::SourceGone) {
        MessageDlg(ShownPath(question.text), DlgType::Information, mbOK);
        session_->Answer(OverwriteAnswer::Yes);
        return;
    }
    OverwriteAnswer answer = OverwriteAnswer::Closed; // the close box
    switch (MessageDlg(ShownPath(question.text), DlgType::Warning, mbYes | mbNo | mbNoToAll | mbYesToAll)) {
    case mrYes:
        answer = OverwriteAnswer::Yes;
        break;
    case mrNo:
        answer = OverwriteAnswer::No;
        break;
    case mrNoToAll:
        answer = OverwriteAnswer::NoToAll;
        break;
    case mrYesToAll:
        answer = OverwriteAnswer::YesToAll;
        break;
    default:
        break;
    }
    session_->Answer(answer);
}

void TForm4::take(const run_event::DirectoryFailed& failed)
{
    ShowMessage(ShownPath(present::DirectoryFailedMessage(failed.directory)));
}

void TForm4::take(const run_event::PassEnded& ended)
{
    passRunning_ = false;
    driveWatch_.stop();
    waitingLabel_->hide();
    if (ended.listEmpty) {
        ui_->Button1->setEnabled(false);
        ui_->Button4->setEnabled(false);
        ui_->ProgressBar2->setValue(100);
        SetGrowingLabel(ui_->Label8, MegabytesText(0));
    }
    ui_->Button3->setEnabled(true);
    filesBackedUp_ += ended.filesBackedUp;
    showReport();
    AtExit settled([this] { emit passEnded(); });
    if (!ended.error.empty())
        throw Error(ended.error);
}

void TForm4::take(const run_event::FileLeftOut& left)
{
    leftOut_.append(ShownPath(left.path) + QStringLiteral(" \u2014 ") + QString::fromStdString(left.reason));
}

void TForm4::showReport()
{
    QString text = filesBackedUp_ == 1 ? QStringLiteral("1 file backed up")
                                       : QStringLiteral("%1 files backed up").arg(filesBackedUp_);
    if (!leftOut_.isEmpty())
        text += leftOut_.size() == 1 ? QStringLiteral("; 1 left out:")
                                     : QStringLiteral("; %1 left out:").arg(leftOut_.size());
    reportLabel_->setText(text);
    reportLabel_->setAccessibleName(text);
    reportLabel_->show();
    const bool list = !leftOut_.isEmpty();
    if (list && reportLines_ != leftOut_.size()) {
        reportList_->setPlainText(leftOut_.join(QLatin1Char('\n')));
        reportLines_ = leftOut_.size();
    }
    reportList_->setVisible(list);
    // The specified controls keep their places; the window grows below them.
    setFixedSize(kFormWidth, kReportTop + 20 + (list ? kReportListHeight + 8 : 4));
}

void TForm4::watchDrive()
{
    // Only a listing, or a pass the user asked to stop, waits for the drive
    // in the user's way.
    if (!session_->Working() || (passRunning_ && !stopAsked_))
        return;
    const RunSession::Activity activity = session_->CurrentActivity();
    if (activity.idle < kDriveWait)
        return;
    const QString text = QStringLiteral("Waiting for the drive: ") + ShownPath(activity.path);
    waitingLabel_->setToolTip(text);
    waitingLabel_->setText(waitingLabel_->fontMetrics().elidedText(text, Qt::ElideMiddle, waitingLabel_->width()));
    waitingLabel_->show();
    ui_->Button3->setEnabled(true);
}

void TForm4::Button1Click()
{
    session_->Stop();
    stopAsked_ = true;
    ui_->Button1->setEnabled(false);
    ui_->Button4->setEnabled(true);
}

void TForm4::Button3Click()
{
    reject();
}

void TForm4::reject()
{
    // Escape, the window manager's close and Close all end here; the window
    // can only be closed while Close is enabled.
    if (!ui_->Button3->isEnabled())
        return;
    // Close is only enabled during work when the drive hangs: the worker
    // is left to itself, its file stays a temporary file for a later run to sweep.
    if (session_->Working())
        session_->LeaveBehind(request_.leftBehind ? *request_.leftBehind : ownLeftBehind_);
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

void TForm4::ShowPendingCount()
{
    SetGrowingLabel(ui_->Label12, QString::number(pending_->count()));
}

void TForm4::ShowCounts()
{
    if (!countsChanged_)
        return;
    countsChanged_ = false;
    SetGrowingLabel(ui_->Label8, MegabytesText(bytesListed_ / 1024 / 1024));
    ShowPendingCount();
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
