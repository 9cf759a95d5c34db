/*
 * Builds the rows of a links table from the registry of result quantities, and gives the same
 * quantities as name and value pairs to other callers. A table fixes its column layout when it is
 * made; its header and its rows both follow that layout, so fields stay under their names. The
 * pair functions wrap one record in an otherwise empty row and read it through the registry.
 */
#include "driver/link_results_table.h"

#include <stdexcept>

#include "driver/result_quantities.h"
#include "platform/interchange_text.h"

namespace tavo {

namespace {

// The values of the columns of one record, under their names.
std::vector<NamedColumnValue> record_columns(LinkRecord record, const LinkRow& row) {
    std::vector<NamedColumnValue> values;
    // The record test comes first, so no reader runs for a record whose pointer the caller left
    // null. Quantities without a column name or a numeric reader are passed over.
    for (const ResultQuantity& quantity : result_quantities())
        if (quantity.link.record == record && !quantity.link.name.empty() && quantity.link.number)
            values.push_back({quantity.link.name, quantity.link.number(row)});
    return values;
}

}  // namespace

std::vector<NamedColumnValue> mean_effect_columns(const MeanEffects& effects) {
    LinkRow row;
    row.mean_effects = &effects;
    return record_columns(LinkRecord::mean_effects, row);
}

std::vector<NamedColumnValue> scintillation_effect_columns(const ScintillationEffects& effects) {
    LinkRow row;
    row.scintillations = &effects;
    return record_columns(LinkRecord::scintillations, row);
}

std::vector<NamedColumnValue> higher_order_columns(const HigherOrderEffects& effects) {
    LinkRow row;
    row.higher_order = &effects;
    return record_columns(LinkRecord::higher_order, row);
}

std::vector<NamedColumnValue> pierce_point_columns(const PiercePoint& pierce_point) {
    LinkRow row;
    row.pierce_point = &pierce_point;
    return record_columns(LinkRecord::pierce_point, row);
}

std::vector<std::string> link_table_columns(const LinkTableKind& kind) {
    std::vector<std::string> names;
    for (LinkTableColumn& column : link_table_layout(kind)) names.push_back(std::move(column.name));
    return names;
}

LinkResultsTable::LinkResultsTable(TextOutput file, const LinkTableKind& kind)
    : file_(std::move(file)), kind_(kind), layout_(link_table_layout(kind)) {}

LinkResultsTable LinkResultsTable::create(std::string_view path, const LinkTableKind& kind) {
    LinkResultsTable table(TextOutput::create(path), kind);
    // The constructor is private, so outside callers get a table only with its header already
    // written.
    table.file_.write_text(csv_record(link_table_columns(kind)));
    return table;
}

void LinkResultsTable::write(const LinkRow& row) {
    // Checked before any field is built, so a refused row leaves the file unchanged. Null
    // scintillations pass when the run has no such columns.
    if (!row.mean_effects || (kind_.scintillations && !row.scintillations))
        throw std::invalid_argument("LinkResultsTable::write: a row without the effects of its columns");
    std::vector<std::string> fields;
    for (const LinkTableColumn& column : layout_) fields.push_back(link_table_text(column, row));
    file_.write_text(csv_record(fields));
}

}  // namespace tavo
