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

private Q_SLOTS:
    void on_SelectMP3Binary_clicked();
    void on_SelectMP4Binary_clicked();
    void on_SelectVorbisBinary_clicked();
    void on_SelectFlacBinary_clicked();
    void on_pushButton_Reset_clicked();

private:
    /// Lets the user pick a tool file; a pick goes into field, a cancel leaves it as it is.
    void chooseTool(QLineEdit* field, const QString& caption, const QString& startPath);
};
