#pragma once

#include "settings/runsettings.h"
#include "ui_preferences.h"

#include <QDialog>

/// The preferences dialog. The window fills it from its settings with showSettings() and,
/// when the user presses OK, takes them back with readSettings().
class Preferences : public QDialog, public Ui::PreferencesClass {
    Q_OBJECT

public:
    explicit Preferences(QWidget* parent = nullptr);

    /// Shows settings in every widget of the dialog.
    void showSettings(const RunSettings& settings);
    /// Writes what the widgets show into settings. Every field the dialog shows is written;
    /// whether each tool is there is taken from its path as it now stands, and a run always
    /// keeps one job: with all four quick options off, ReplayGain is switched on.
    void readSettings(RunSettings& settings) const;

    /// Marks each tool as found or missing from the path in its field.
    void setIcons();

public Q_SLOTS:
    /// OK: a template with a placeholder the program does not know is refused, with the known
    /// ones named under it, and the dialog stays open.
    void accept() override;

private Q_SLOTS:
    void on_SelectMP3Binary_clicked();
    void on_SelectMP4Binary_clicked();
    void on_SelectVorbisBinary_clicked();
    void on_SelectFlacBinary_clicked();
    void on_pushButton_Reset_clicked();

private:
    /// Shows why a template is refused under its field; false when it is.
    bool checkTemplate(QLineEdit* field, QLabel* problem, bool forFolder);
    QLabel* fileTemplateProblem = nullptr;
    QLabel* folderTemplateProblem = nullptr;

    /// Lets the user pick a tool file; a pick goes into field, a cancel leaves it as it is.
    void chooseTool(QLineEdit* field, const QString& caption, const QString& startPath);
};
