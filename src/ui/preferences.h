#pragma once

#include "ui_preferences.h"

#include <QDialog>

/// The preferences dialog. It works on the values the main window fills in; the window
/// reads them back when the user presses OK.
class Preferences : public QDialog, public Ui::PreferencesClass {
    Q_OBJECT

public:
    explicit Preferences(QWidget* parent = nullptr);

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
