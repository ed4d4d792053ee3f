#pragma once
// The report designer: places and edits the text, table and line objects of a *.lst project on
// its page, shows the page with sample values as it will print, and saves the project.
#include "output/reportproject.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class TFo_LLDesigner;

// The page with sample values; click selects an object, dragging moves it in 1 mm steps.
class DesignerPage : public QWidget {
    Q_OBJECT
public:
    explicit DesignerPage(TFo_LLDesigner* owner);
    QRectF pageRect() const;
    // Widget position -> project coordinates (0.1 mm, y downwards).
    QPointF toProject(const QPointF& pos) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    TFo_LLDesigner* m_owner;
    bool m_dragging = false;
    QPointF m_grab;      // project point where the drag began
    QPoint m_origin;     // object position when the drag began
};

class TFo_LLDesigner : public QDialog {
    Q_OBJECT
public:
    TFo_LLDesigner(const QString& title, const QString& path, const ReportValues& variables,
                   const ReportValues& fields, QWidget* parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    bool isModified() const { return m_modified; }
    const ReportProject& project() const { return m_project; }
    const ReportValues& sampleVariables() const { return m_vars; }
    const ReportValues& sampleFields() const { return m_fields; }

    int selectedIndex() const { return m_selected; }
    void selectObject(int index);
    // Adds an object of the kind with a free name in the free area of the page; returns its index.
    int addObject(ProjectObject::Type type);
    void removeSelected();
    // Moves the selected object to (x, y) in 0.1 mm.
    void moveSelected(int x, int y);
    // Topmost object at a project point, -1 for none.
    int objectAt(const QPointF& projectPoint) const;
    bool save();
    DesignerPage* page() const { return m_page; }

protected:
    // Closing by button, window frame or Escape all pass here.
    void reject() override;

private:
    void buildUi(const QString& title);
    void refreshList();
    void loadProperties();
    void applyProperties();
    void applyProjectProperties();
    void insertPlaceholder(const QString& name);
    void changed();
    bool askSave();

    QString m_path;
    ReportProject m_project;
    ReportValues m_vars;
    ReportValues m_fields;
    bool m_loaded = false;
    bool m_modified = false;
    bool m_loading = false;
    int m_selected = -1;

    DesignerPage* m_page = nullptr;
    QLineEdit* m_title = nullptr;
    QSpinBox* m_pageW = nullptr;
    QSpinBox* m_pageH = nullptr;
    QListWidget* m_list = nullptr;
    QListWidget* m_names = nullptr;
    QWidget* m_props = nullptr;
    QLabel* m_kind = nullptr;
    QLineEdit* m_name = nullptr;
    QSpinBox* m_x = nullptr;
    QSpinBox* m_y = nullptr;
    QSpinBox* m_w = nullptr;
    QSpinBox* m_h = nullptr;
    QComboBox* m_face = nullptr;
    QSpinBox* m_fontH = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    QComboBox* m_align = nullptr;
    QCheckBox* m_enabled = nullptr;
    QPushButton* m_color = nullptr;
    QComboBox* m_pages = nullptr;
    QStackedWidget* m_kindPages = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QCheckBox* m_wrap = nullptr;
    QTableWidget* m_columns = nullptr;
    QSpinBox* m_rowH = nullptr;
    QCheckBox* m_headBold = nullptr;
    QCheckBox* m_frame = nullptr;
    QSpinBox* m_pen = nullptr;
};
