/*
 * Lays a report template out into prepared pages. Layout compiles every page once: it parses print
 * conditions, group conditions and object texts into expressions, sorts bands by kind, and binds
 * group headers, a master data band and its footers into sections. Each run walks the page
 * templates: a normal page prints headers, titles and column headers, then the sections row by
 * row, then the summaries, and it breaks pages where a band does not fit; a label sheet puts the
 * master band into grid cells. Layout also acts as the evaluation context, answering variables,
 * fields and aggregates. prepare chooses between one pass, one pass with [TOTALPAGES] filled in at
 * the end, or a counting pass followed by a full pass.
 */
#include "ReportEngine.h"

#include "BarcodeSymbol.h"
#include "ReportCancelled.h"
#include "ReportDataSet.h"
#include "ReportDataSources.h"
#include "ReportError.h"
#include "ReportExpression.h"
#include "ReportFonts.h"
#include "ReportText.h"

#include <QHash>
#include <QSet>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Aggregate = ReportExpression::Aggregate;
using Kind = ReportBand::Kind;

struct CompiledObject
{
    // Index into m_flatObjects, the list that PreparedItem::object and the prepared report's
    // objects refer to.
    int flat = 0;
    const ReportObject* object = nullptr;
    ReportText text;
};

struct CompiledBand
{
    const ReportBand* band = nullptr;
    std::vector<CompiledObject> objects;
    // Null when the band has no print condition, which means it always prints.
    std::unique_ptr<ReportExpression> printIf;
    std::unique_ptr<ReportExpression> condition;
    // Only set for a master data band that names a data set; null makes the band print once, as a
    // single row.
    ReportDataSet* data = nullptr;
    // The aggregates of every expression of this band (print condition, group condition, object
    // texts); they are reset and accumulated according to the band's role.
    std::vector<const Aggregate*> aggregates;
    bool stretches = false;
};

// A run of group headers, one master data band, its group footers and master footer.
struct Section
{
    std::vector<CompiledBand*> headers; // outermost first
    CompiledBand* master = nullptr;
    std::vector<CompiledBand*> footers; // footers[i] closes headers[i]; may be null
    CompiledBand* masterFooter = nullptr;
};

struct CompiledPage
{
    const ReportPage* page = nullptr;
    std::vector<std::unique_ptr<CompiledBand>> bands;
    std::vector<CompiledBand*> titles, pageHeaders, columnHeaders, pageFooters, summaries;
    std::vector<Section> sections;
    std::unique_ptr<ReportExpression> copies; // label sheets: labels per row
};

struct Accumulator
{
    // Only non-null values are counted and summed; min and max stay null until the first such
    // value.
    double sum = 0.0;
    qint64 count = 0;
    ReportValue min, max;
};

QString bandLabel(const ReportBand& band, int pageIndex, int bandIndex)
{
    // Indexed by int(kind), so the order must follow ReportBand::Kind; a result reads like: page
    // 1, band 3 (master data "Rows").
    static const char* const names[] = {"report title",  "page header", "column header",
                                        "group header",  "master data", "group footer",
                                        "master footer", "page footer", "report summary"};
    QString label = QStringLiteral("page %1, band %2 (%3")
                        .arg(pageIndex + 1)
                        .arg(bandIndex + 1)
                        .arg(QLatin1String(names[int(band.kind)]));
    if (!band.name.isEmpty())
        label += QStringLiteral(" \"%1\"").arg(band.name);
    return label + QLatin1Char(')');
}

// A condition may be written with or without its enclosing brackets.
QString conditionText(const QString& text)
{
    const QString t = text.trimmed();
    // Strips only when the opening bracket closes at the last character, so "[A] + [B]" keeps its
    // brackets.
    if (t.startsWith(QLatin1Char('[')) && ReportText::closingBracket(t, 0) == t.size() - 1)
        return t.mid(1, t.size() - 2);
    return t;
}

class Layout : public ReportEvalContext
{
public:
    Layout(const Report& report, const ReportDataSources& sources, const QDateTime& now,
           const ReportEngine::LabelOptions& labels, const ReportEngine::PageReady& pageReady)
        : m_report(report), m_sources(sources), m_now(now), m_labelOptions(labels), m_pageReady(pageReady)
    {
        // Compiling happens here, so an unusable expression or data set name throws ReportError
        // from the constructor.
        compile();
    }

    bool usesTotalPages() const { return m_usesTotalPages; }
    // [TOTALPAGES] decides nothing of the layout and shows only as itself in plain texts: one pass
    // lays the report out with a mark in its place, filled in once the last page is known.
    bool totalPagesFillsIn() const { return m_usesTotalPages && m_totalLater; }

    // countOnly: a pass that only finds where pages break, for [TOTALPAGES]; it evaluates what decides
    // heights (conditions, stretched texts) and keeps no items.
    PreparedReport run(int totalPages, bool countOnly = false)
    {
        // Each run starts from scratch on the same compiled pages, so prepare can run a counting
        // pass and then a full pass.
        m_totalPages = totalPages;
        m_countOnly = countOnly;
        // A negative count means [TOTALPAGES] shows a mark now and is replaced once the last page
        // is known.
        m_fillTotalLater = totalPages < 0;
        m_out = PreparedReport();
        m_out.title = m_report.title;
        // Items point into this copy of the flat object list by index.
        m_out.objects = m_flatObjects;
        m_accumulators.clear();
        m_labelsPrinted = false;
        for (CompiledPage& page : m_pages)
            layoutPage(page);
        // Replaces the mark only in the items of objects whose text uses [TOTALPAGES]; e.g. with
        // 12 pages every mark becomes "12".
        if (m_fillTotalLater) {
            const QString pending = ReportEngine::totalPagesPending();
            const QString total = QString::number(m_out.pages.size());
            for (PreparedPage& page : m_out.pages)
                for (PreparedItem& item : page.items)
                    if (m_totalObjects.contains(item.object))
                        item.text.replace(pending, total);
        }
        return std::move(m_out);
    }

    // ReportEvalContext
    ReportValue variable(Variable v) const override
    {
        switch (v) {
        case Variable::Date:
            // The date is taken as the start of the day of the fixed report time.
            return ReportValue::date(m_now.date().startOfDay());
        case Variable::Time:
            return ReportValue::text(QLocale().toString(m_now.time(), QLocale::ShortFormat));
        case Variable::Page:
            // The page being filled is already pushed, so the count of pages is its 1-based
            // number.
            return ReportValue::number(m_out.pages.size());
        case Variable::TotalPages:
            return m_fillTotalLater ? ReportValue::text(ReportEngine::totalPagesPending())
                                    : ReportValue::number(m_totalPages);
        case Variable::Line:
            // Counts the printed rows of the current section or label sheet.
            return ReportValue::number(m_line);
        }
        return ReportValue();
    }

    ReportValue field(ReportDataSet* set, int index) const override
    {
        // While group footers or the master footer print, the set has already moved on, so its
        // snapshotted fields answer with the previous row's values.
        if (m_usePrevious && set == m_snapshotSet) {
            for (int i = 0; i < m_snapshotFields.size(); ++i)
                if (m_snapshotFields[i] == index)
                    return m_snapshot[i];
        }
        // Past the last row, every field reads as null.
        if (set->eof())
            return ReportValue();
        ReportValue v = ReportValue::fromVariant(set->value(index));
        QString display;
        // The set's own display text is kept next to the value.
        if (set->displayText(index, &display))
            v.setDisplay(display);
        return v;
    }

    ReportValue aggregate(const void* identity) const override
    {
        const Aggregate* a = static_cast<const Aggregate*>(identity);
        // The aggregate pointer is both identity and key; an aggregate not accumulated yet reads
        // as sum 0, count 0 and null min and max.
        const Accumulator acc = m_accumulators.value(a);
        switch (a->kind) {
        case ReportExpression::AggregateKind::Sum:
            return ReportValue::number(acc.sum);
        case ReportExpression::AggregateKind::Count:
            return ReportValue::number(double(acc.count));
        case ReportExpression::AggregateKind::Avg:
            // An average of no values is null rather than a division by zero.
            return acc.count ? ReportValue::number(acc.sum / double(acc.count)) : ReportValue();
        case ReportExpression::AggregateKind::Min:
            return acc.min;
        case ReportExpression::AggregateKind::Max:
            return acc.max;
        }
        return ReportValue();
    }

private:
    // Bands are read in list order: group headers pile up until a master data band takes them into
    // a new section, and footers that follow join the latest section.
    void compile()
    {
        for (int p = 0; p < m_report.pages.size(); ++p) {
            const ReportPage& page = m_report.pages[p];
            CompiledPage cp;
            cp.page = &page;
            std::vector<CompiledBand*> pendingHeaders;
            Section* open = nullptr;
            for (int b = 0; b < page.bands.size(); ++b) {
                const ReportBand& band = page.bands[b];
                auto cb = std::make_unique<CompiledBand>();
                compileBand(*cb, band, p, b);
                CompiledBand* raw = cb.get();
                cp.bands.push_back(std::move(cb));
                switch (band.kind) {
                case Kind::ReportTitle:
                    cp.titles.push_back(raw);
                    break;
                case Kind::PageHeader:
                    cp.pageHeaders.push_back(raw);
                    break;
                case Kind::ColumnHeader:
                    cp.columnHeaders.push_back(raw);
                    break;
                case Kind::PageFooter:
                    cp.pageFooters.push_back(raw);
                    break;
                case Kind::ReportSummary:
                    cp.summaries.push_back(raw);
                    break;
                case Kind::GroupHeader:
                    // A new header closes the open section, so footers between it and its master
                    // band are dropped.
                    open = nullptr;
                    pendingHeaders.push_back(raw);
                    break;
                case Kind::MasterData: {
                    Section s;
                    s.headers = pendingHeaders;
                    s.master = raw;
                    // A header with no footer keeps a null slot.
                    s.footers.assign(pendingHeaders.size(), nullptr);
                    pendingHeaders.clear();
                    cp.sections.push_back(s);
                    open = &cp.sections.back();
                    // The footer count is per section; it restarts when a master band opens one.
                    m_footerCount = 0;
                    break;
                }
                case Kind::GroupFooter:
                    // Footers are listed innermost first: the first one closes the last header.
                    if (open && m_footerCount < int(open->headers.size()))
                        open->footers[open->headers.size() - 1 - m_footerCount++] = raw;
                    break;
                case Kind::MasterFooter:
                    // Only the first master footer after the master band is kept.
                    if (open && !open->masterFooter)
                        open->masterFooter = raw;
                    break;
                }
            }
            if (page.labels.isSheet() && !page.labels.copies.trimmed().isEmpty()) {
                QString error;
                // The copies expression is parsed like a condition; its fields join m_allFields so
                // they are snapshotted too.
                cp.copies = ReportExpression::parse(conditionText(page.labels.copies), m_sources, &error);
                if (!cp.copies)
                    throw ReportError(QStringLiteral("page %1: the number of labels \"%2\" cannot be used: %3")
                                          .arg(p + 1)
                                          .arg(page.labels.copies, error));
                m_allFields.insert(m_allFields.end(), cp.copies->fields().begin(), cp.copies->fields().end());
                // A label count that uses [TOTALPAGES] can change how many sheets there are, so
                // the count cannot be filled in later.
                m_totalLater = m_totalLater && !cp.copies->usesTotalPages();
            }
            m_pages.push_back(std::move(cp));
        }
    }

    void compileBand(CompiledBand& cb, const ReportBand& band, int p, int b)
    {
        cb.band = &band;
        // Records what every expression of the band needs: [TOTALPAGES], its aggregates and the
        // fields it reads.
        auto collect = [&](const ReportExpression& e) {
            m_usesTotalPages = m_usesTotalPages || e.usesTotalPages();
            cb.aggregates.insert(cb.aggregates.end(), e.aggregates().begin(), e.aggregates().end());
            for (const ReportExpression::FieldRef& f : e.fields())
                m_allFields.push_back(f);
        };
        if (band.kind == Kind::MasterData && !band.dataSet.trimmed().isEmpty()) {
            // A name that finds no set is an error; an empty name leaves the band without data.
            cb.data = m_sources.find(band.dataSet);
            if (!cb.data)
                throw ReportError(QStringLiteral("%1: there is no data set named \"%2\"")
                                      .arg(bandLabel(band, p, b), band.dataSet));
        }
        auto expression = [&](const QString& text, const char* what) {
            QString error;
            std::unique_ptr<ReportExpression> e =
                ReportExpression::parse(conditionText(text), m_sources, &error);
            if (!e)
                throw ReportError(QStringLiteral("%1: the %2 \"%3\" cannot be used: %4")
                                      .arg(bandLabel(band, p, b), QLatin1String(what), text, error));
            collect(*e);
            // A condition using [TOTALPAGES] can decide what prints, so the total must be known
            // before layout.
            m_totalLater = m_totalLater && !e->usesTotalPages();
            return e;
        };
        if (!band.printCondition.trimmed().isEmpty()) {
            cb.printIf = expression(band.printCondition, "print condition");
            // Aggregates in a print condition decide what prints, so the counting pass must
            // accumulate them too.
            m_layoutNeedsAggregates = m_layoutNeedsAggregates || !cb.printIf->aggregates().empty();
        }
        if (band.kind == Kind::GroupHeader && !band.condition.trimmed().isEmpty()) {
            cb.condition = expression(band.condition, "group condition");
            m_layoutNeedsAggregates = m_layoutNeedsAggregates || !cb.condition->aggregates().empty();
        }
        for (const ReportObject& object : band.objects) {
            CompiledObject co;
            // Flat indices number the objects of all pages in compile order, from 0.
            co.flat = m_flatObjects.size();
            co.object = &object;
            m_flatObjects.push_back(object);
            if (object.kind == ReportObject::Kind::Text || object.kind == ReportObject::Kind::Barcode) {
                co.text = ReportText::compile(object.text, m_sources);
                for (const ReportExpression* e : co.text.expressions()) {
                    collect(*e);
                    if (e->usesTotalPages()) {
                        // Filling in later holds only for a bare [TOTALPAGES] in a text that
                        // neither stretches nor has a display format; otherwise the real number
                        // could change the height or the shown form, and a counting pass is
                        // needed.
                        const bool plain = e->isTotalPages() && object.kind == ReportObject::Kind::Text &&
                                           !object.stretch && object.displayFormat.isEmpty();
                        m_totalLater = m_totalLater && plain;
                        // Recorded even when not plain; the set is used only when the total is
                        // filled in later.
                        m_totalObjects.insert(co.flat);
                    }
                    m_layoutNeedsAggregates =
                        m_layoutNeedsAggregates || (object.stretch && !e->aggregates().empty());
                }
                if (object.kind == ReportObject::Kind::Text)
                    cb.stretches = cb.stretches || object.stretch;
            }
            cb.objects.push_back(std::move(co));
        }
    }

    // --- page handling ---------------------------------------------------------------------------

    void layoutPage(CompiledPage& page)
    {
        m_page = &page;
        // Label sheets have their own layout; page footers, headers and summaries play no part
        // there.
        m_area = page.page->printableArea();
        if (page.page->labels.isSheet()) {
            layoutLabels(page);
            m_page = nullptr;
            return;
        }
        m_firstPageOfTemplate = true;
        m_current = nullptr;
        // Summaries are reset once per page template, so their totals cover all of its sections.
        for (CompiledBand* s : page.summaries)
            resetAggregates(*s);
        // On the first page m_current is null, so nothing is finished first.
        newPage();
        for (Section& s : page.sections)
            layoutSection(s);
        for (CompiledBand* s : page.summaries)
            place(*s);
        finishPage();
        m_page = nullptr;
    }

    int footerHeight() const
    {
        // Space is held for every page footer at its least height, whether it prints or not.
        int h = 0;
        for (const CompiledBand* f : m_page->pageFooters)
            h += f->band->height;
        return h;
    }

    void newPage()
    {
        if (m_current)
            finishPage();
        m_out.pages.push_back(PreparedPage());
        m_current = &m_out.pages.back();
        m_current->size = m_page->page->size();
        m_y = m_area.top();
        // Content may run down to the space held for footers: with area top 100, bottom 2799 and
        // footers of 150, content ends before 2650.
        m_bottom = m_area.bottom() + 1 - footerHeight();
        for (CompiledBand* f : m_page->pageFooters)
            resetAggregates(*f);
        for (CompiledBand* h : m_page->pageHeaders)
            emitBand(*h, measure(*h));
        // Report titles print only on the first page of each page template.
        if (m_firstPageOfTemplate) {
            m_firstPageOfTemplate = false;
            for (CompiledBand* t : m_page->titles)
                if (printable(*t))
                    emitBand(*t, measure(*t));
        }
        for (CompiledBand* c : m_page->columnHeaders)
            if (printable(*c))
                emitBand(*c, measure(*c));
        // Marks the first content line: fits lets a band through here even when it is too tall, so
        // a page always takes at least one band.
        m_contentTop = m_y;
    }

    void finishPage()
    {
        // Footers are measured only when the page ends, so page totals and page numbers are final.
        std::vector<std::pair<CompiledBand*, Measured>> footers;
        int total = 0;
        for (CompiledBand* f : m_page->pageFooters) {
            if (!printable(*f))
                continue;
            footers.emplace_back(f, measure(*f));
            total += footers.back().second.height;
        }
        // Footers sit at the very foot, e.g. bottom 2799 with 150 of footers starts them at 2650,
        // however much content the page holds.
        m_y = m_area.bottom() + 1 - total;
        for (auto& f : footers)
            emitBand(*f.first, f.second);
        m_current = nullptr;
        // The callback gets the output so far and whether this pass really prints; returning false
        // stops the report with ReportCancelled.
        if (m_pageReady && !m_pageReady(m_out, !m_countOnly))
            throw ReportCancelled();
    }

    // --- bands -----------------------------------------------------------------------------------

    struct Measured
    {
        int height = 0;
        std::vector<PreparedItem> items; // positions relative to the band
    };

    bool printable(const CompiledBand& band) const
    {
        return !band.printIf || band.printIf->evaluate(*this).toBool();
    }

    Measured measure(const CompiledBand& band) const
    {
        Measured m;
        m.height = band.band->height;
        m.items.reserve(band.objects.size());
        for (const CompiledObject& co : band.objects) {
            PreparedItem item;
            item.object = co.flat;
            item.rect = co.object->geometry;
            // A counting pass evaluates only stretched texts, since only they change a height.
            if (co.object->kind == ReportObject::Kind::Barcode && !m_countOnly) {
                item.text = co.text.evaluate(*this, co.object->displayFormat);
            } else if (co.object->kind == ReportObject::Kind::Text && (!m_countOnly || co.object->stretch)) {
                item.text = co.text.evaluate(*this, co.object->displayFormat);
                if (co.object->stretch) {
                    const int h = ReportFonts::neededHeight(*co.object, item.text);
                    item.rect.setHeight(h);
                    // The band grows to the bottom of its tallest stretched object: a band of 50
                    // with an object at y 10 that needs 60 becomes 70 tall.
                    m.height = std::max(m.height, item.rect.bottom() + 1);
                }
            }
            m.items.push_back(std::move(item));
        }
        return m;
    }

    void emitBand(const CompiledBand& band, const Measured& m)
    {
        if (m_countOnly) {
            // A counting pass only moves the cursor down.
            m_y += m.height;
            return;
        }
        emitItems(m.items, QPoint(m_area.left(), m_y));
        m_y += m.height;
        Q_UNUSED(band)
    }

    void emitItems(const std::vector<PreparedItem>& items, const QPoint& at)
    {
        for (const PreparedItem& item : items) {
            PreparedItem placed = item;
            // Items move from band coordinates to page coordinates.
            placed.rect.translate(at);
            const ReportObject& o = m_flatObjects[item.object];
            if (o.kind == ReportObject::Kind::Barcode) {
                // A barcode's text is checked against its symbology, and any problem is recorded
                // with the 1-based page number.
                const BarcodeSymbol::Problem problem = BarcodeSymbol::check(o.symbology, item.text);
                if (problem != BarcodeSymbol::Problem::None)
                    m_out.problems.push_back(
                        BarcodeProblem{int(m_out.pages.size()), o.name, item.text, problem});
            }
            m_current->items.push_back(std::move(placed));
        }
    }

    // --- label sheets ----------------------------------------------------------------------------

    // The page's first master band prints once per label (or as many times as the copies say), cell
    // after cell; the cells before the chosen start stay empty so a sheet used in part can go back in.
    void layoutLabels(CompiledPage& page)
    {
        const ReportLabels& labels = page.page->labels;
        // A sheet with no master band adds no pages.
        if (page.sections.empty())
            return;
        Section& s = page.sections.front();
        const int perPage = labels.perPage();
        // The chosen start applies only to the first label sheet of a run: start 5 gives cell 4,
        // and later sheets start at cell 0.
        qint64 cell = m_labelsPrinted ? 0 : std::clamp(m_labelOptions.start - 1, 0, perPage - 1);
        m_labelsPrinted = true;
        m_current = nullptr;
        auto put = [&] {
            // A new sheet starts when none is open or the last one is full.
            if (!m_current || cell == perPage) {
                m_out.pages.push_back(PreparedPage());
                m_current = &m_out.pages.back();
                m_current->size = page.page->size();
                if (cell == perPage)
                    cell = 0;
            }
            // Cells fill row by row: cell 7 with 3 columns is column 1, row 2.
            const int column = int(cell % labels.columns);
            const int row = int(cell / labels.columns);
            const QPoint at(m_area.left() + column * (labels.label.width() + labels.horizontalGap),
                            m_area.top() + row * (labels.label.height() + labels.verticalGap));
            if (!m_countOnly)
                emitItems(measure(*s.master).items, at);
            ++cell;
        };
        ReportDataSet* data = s.master->data;
        m_line = 0;
        auto row = [&] {
            if (!printable(*s.master))
                return;
            ++m_line;
            qint64 copies = 1;
            // With oncePerRow the copies expression is ignored; otherwise the count is clamped to
            // 0 to 100000, a non-finite number gives no labels, and 2.7 gives 2.
            if (page.copies && !m_labelOptions.oncePerRow) {
                const double n = page.copies->evaluate(*this).toNumber();
                copies = std::isfinite(n) ? qint64(std::clamp(n, 0.0, double(kMaxLabelsPerRow))) : 0;
            }
            for (qint64 i = 0; i < copies; ++i)
                put();
        };
        if (!data) {
            row();
        } else {
            for (data->first(); !data->eof(); data->next())
                row();
        }
        if (!m_current) {
            // Nothing to print still makes one empty sheet, as an empty list makes one empty page.
            m_out.pages.push_back(PreparedPage());
            m_out.pages.back().size = page.page->size();
        }
        m_current = nullptr;
    }

    // A band fits when it ends above the footer space, or always when the page has no content yet,
    // which keeps a too-tall band from starting new pages forever.
    bool fits(int height) const { return m_y + height <= m_bottom || m_y <= m_contentTop; }

    // Prints a band where it fits, on a new page otherwise.
    void place(const CompiledBand& band)
    {
        if (!printable(band))
            return;
        Measured m = measure(band);
        if (!fits(m.height)) {
            newPage();
            m = measure(band); // page numbers and page totals change with the page
        }
        emitBand(band, m);
    }

    // --- aggregates ------------------------------------------------------------------------------

    void resetAggregates(const CompiledBand& band)
    {
        // Inserting replaces an accumulator, so this starts totals again at zero.
        for (const Aggregate* a : band.aggregates)
            m_accumulators.insert(a, Accumulator());
    }

    void accumulate(const std::vector<const Aggregate*>& aggregates)
    {
        // A pass that only counts pages needs totals only where they decide what prints or how tall.
        if (m_countOnly && !m_layoutNeedsAggregates)
            return;
        for (const Aggregate* a : aggregates) {
            const ReportValue v = ReportExpression::evaluateArgument(*a, *this);
            // Creates the entry even when the value is null, but only non-null values count, so
            // Count is the number of non-null values.
            Accumulator& acc = m_accumulators[a];
            if (v.isNull())
                continue;
            ++acc.count;
            acc.sum += v.toNumber();
            // The first non-null value becomes both min and max; after that ReportValue::compare
            // decides.
            if (acc.min.isNull() || ReportValue::compare(v, acc.min) < 0)
                acc.min = v;
            if (acc.max.isNull() || ReportValue::compare(v, acc.max) > 0)
                acc.max = v;
        }
    }

    // --- data sections ---------------------------------------------------------------------------

    void layoutSection(Section& s)
    {
        const int levels = int(s.headers.size());
        // The master footer covers all rows of this section.
        if (s.masterFooter)
            resetAggregates(*s.masterFooter);
        // Aggregates that grow with each printed row; page totals only once the row has its page.
        std::vector<const Aggregate*> rowAggregates, pageAggregates;
        // Footer, master footer, master and summary aggregates grow before the row prints, so the
        // row's own bands already include it.
        auto add = [](std::vector<const Aggregate*>& to, const CompiledBand* b) {
            if (b)
                to.insert(to.end(), b->aggregates.begin(), b->aggregates.end());
        };
        for (const CompiledBand* f : s.footers)
            add(rowAggregates, f);
        add(rowAggregates, s.masterFooter);
        add(rowAggregates, s.master);
        for (const CompiledBand* f : m_page->summaries)
            add(rowAggregates, f);
        // Page footer totals grow only after printRow, which may move the row to a new page and
        // reset them there.
        for (const CompiledBand* f : m_page->pageFooters)
            add(pageAggregates, f);
        // The master band's own aggregates become running totals over this section's rows.
        resetAggregates(*s.master);

        ReportDataSet* data = s.master->data;
        m_line = 0;
        if (!data) {
            // A master band without data prints once, like a single row.
            ++m_line;
            accumulate(rowAggregates);
            place(*s.master);
            accumulate(pageAggregates);
            if (s.masterFooter)
                place(*s.masterFooter);
            return;
        }

        // Snapshotted fields are all fields of this set read by any expression of the report, each
        // listed once.
        m_snapshotSet = data;
        m_snapshotFields.clear();
        for (const ReportExpression::FieldRef& f : m_allFields)
            if (f.set == data && !m_snapshotFields.contains(f.index))
                m_snapshotFields << f.index;
        m_snapshot.resize(m_snapshotFields.size());

        QVector<ReportValue> groupValues(levels);
        std::vector<bool> headerPrinted(levels, false);
        bool firstRow = true;
        // Closes groups from the innermost level up to downTo, reading the previous row's values;
        // a footer prints only if its group has had a row.
        auto closeGroups = [&](int downTo) {
            m_usePrevious = true;
            for (int i = levels - 1; i >= downTo; --i)
                if (headerPrinted[i] && s.footers[i])
                    place(*s.footers[i]);
            m_usePrevious = false;
        };

        for (data->first(); !data->eof(); data->next()) {
            QVector<ReportValue> values(levels);
            for (int i = 0; i < levels; ++i)
                values[i] =
                    s.headers[i]->condition ? s.headers[i]->condition->evaluate(*this) : ReportValue();
            int change = 0;
            if (!firstRow) {
                change = levels;
                for (int i = 0; i < levels; ++i) {
                    // Finds the outermost level that changed: with two levels, same outer value
                    // but new inner value gives change 1, which closes and restarts only the inner
                    // group; a null that meets a non-null value counts as a change.
                    if (ReportValue::compare(values[i], groupValues[i]) != 0 ||
                        values[i].isNull() != groupValues[i].isNull()) {
                        change = i;
                        break;
                    }
                }
                closeGroups(change);
            }
            // Restarted groups get their header again and start their footer totals after the old
            // footers have printed.
            for (int i = change; i < levels; ++i) {
                groupValues[i] = values[i];
                headerPrinted[i] = false;
                if (s.footers[i])
                    resetAggregates(*s.footers[i]);
            }
            firstRow = false;

            // A row that fails the print condition does not count, accumulate or open headers.
            if (printable(*s.master)) {
                ++m_line;
                accumulate(rowAggregates);
                printRow(s, headerPrinted);
                accumulate(pageAggregates);
            }
            // Taken after every row, printed or not, before next() moves the set on.
            for (int i = 0; i < m_snapshotFields.size(); ++i)
                m_snapshot[i] = field(data, m_snapshotFields[i]);
        }
        // Groups close only if the set had at least one row.
        if (!firstRow)
            closeGroups(0);
        // The master footer, too, sees the last row's values.
        m_usePrevious = true;
        if (s.masterFooter)
            place(*s.masterFooter);
        m_usePrevious = false;
        m_snapshotSet = nullptr;
    }

    // Prints the headers of groups that have no printed row yet, then the row; the headers move to
    // the next page with their first row rather than stay alone at the foot of a page.
    void printRow(Section& s, std::vector<bool>& headerPrinted)
    {
        std::vector<std::pair<CompiledBand*, Measured>> pending;
        int height = 0;
        // A header counts as printed even when its print condition fails, so its group footer
        // still closes the group.
        for (size_t i = 0; i < s.headers.size(); ++i) {
            if (headerPrinted[i])
                continue;
            headerPrinted[i] = true;
            if (!printable(*s.headers[i]))
                continue;
            pending.emplace_back(s.headers[i], measure(*s.headers[i]));
            height += pending.back().second.height;
        }
        Measured row = measure(*s.master);
        // Headers and the row must fit together; otherwise they all move to a new page and are
        // measured again there.
        if (!fits(height + row.height)) {
            newPage();
            for (auto& p : pending)
                p.second = measure(*p.first);
            row = measure(*s.master);
        }
        for (auto& p : pending) {
            // Headers taller than a page go out one by one.
            if (!fits(p.second.height))
                newPage();
            emitBand(*p.first, p.second);
        }
        // The row still may not fit after tall headers, and then it gets its own page.
        if (!fits(row.height)) {
            newPage();
            row = measure(*s.master);
        }
        emitBand(*s.master, row);
    }

    static constexpr int kMaxLabelsPerRow = 100000;

    const Report& m_report;
    const ReportDataSources& m_sources;
    QDateTime m_now;
    ReportEngine::LabelOptions m_labelOptions;
    // Set after the first label sheet, so later sheets ignore the chosen start cell.
    bool m_labelsPrinted = false;
    std::vector<CompiledPage> m_pages;
    QVector<ReportObject> m_flatObjects;
    std::vector<ReportExpression::FieldRef> m_allFields;
    bool m_usesTotalPages = false;
    // Starts true and is cleared by any [TOTALPAGES] use that can change the layout.
    bool m_totalLater = true;
    QSet<int> m_totalObjects; // flat objects whose text shows [TOTALPAGES]
    bool m_fillTotalLater = false;
    const ReportEngine::PageReady& m_pageReady;
    bool m_countOnly = false;
    bool m_layoutNeedsAggregates = false;
    int m_footerCount = 0;

    PreparedReport m_out;
    int m_totalPages = 0;
    CompiledPage* m_page = nullptr;
    PreparedPage* m_current = nullptr;
    QRect m_area;
    // The cursor, the last line content may use before the footer space, and the first content
    // line of the page.
    int m_y = 0, m_bottom = 0, m_contentTop = 0;
    bool m_firstPageOfTemplate = true;
    int m_line = 0;
    QHash<const Aggregate*, Accumulator> m_accumulators;

    ReportDataSet* m_snapshotSet = nullptr;
    QVector<int> m_snapshotFields;
    QVector<ReportValue> m_snapshot;
    bool m_usePrevious = false;
};

} // namespace

ReportEngine::ReportEngine(const Report& report, const ReportDataSources& sources)
    : m_report(report), m_sources(sources)
{
}

PreparedReport ReportEngine::prepare()
{
    // The time is fixed once, so both passes show the same date and time.
    const QDateTime now = m_now.isValid() ? m_now : QDateTime::currentDateTime();
    // Every registered name is visited, so a set added under two names hears reportStarts twice.
    for (const QString& name : m_sources.names())
        if (ReportDataSet* set = m_sources.find(name))
            set->reportStarts();
    Layout layout(m_report, m_sources, now, m_labels, m_pageReady);
    // Without [TOTALPAGES] one pass is enough; with a plain one the mark is filled in at the end.
    if (!layout.usesTotalPages())
        return layout.run(0);
    if (layout.totalPagesFillsIn())
        return layout.run(-1);
    // Otherwise a counting pass finds the total, e.g. 7, and the full pass prints with 7.
    const int total = layout.run(0, true).pages.size();
    return layout.run(total);
}

QString ReportEngine::totalPagesPending()
{
    // Word joiners around the ellipsis: nothing a template writes by itself, and invisible on the page.
    return QStringLiteral("\u2060\u2026\u2060");
}
