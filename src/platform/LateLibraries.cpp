// The C functions the program calls of the database client library, the
// workbook writer and the barcode encoder. Each forwards to the library's
// own function, which is looked up once, on its first call. A function the
// program starts to call needs its line here; the program does not link
// without it.

#include "platform/LateLibrary.h"

#include <mysql.h>
#include <xlsxwriter.h>
#include <zint.h>

namespace {
// Each LateLibrary holds only its soname and a null handle until a forwarder first calls symbol().
// The constructor is constexpr and every member starts from a constant, so these objects are
// constant-initialized. They are usable even by a forwarder called while other files' statics are
// still being set up. The sonames come from the build as macros.
LateLibrary mariadb(OVREL_MARIADB_SONAME);
// The workbook writer opens only when a workbook forwarder below is first called.
LateLibrary xlsxwriter(OVREL_XLSXWRITER_SONAME);
// The barcode encoder opens only on the first call of one of its forwarders.
LateLibrary zint(OVREL_ZINT_SONAME);
} // namespace

// Defines a C function with the library function's exact name and parameters, so the program's
// calls link to this forwarder instead of to the library. decltype(&name) takes the pointer type
// from the library header's own declaration. The static `real` is looked up once, on the first
// call, and later calls are an indirect call through it. Because the library is opened locally,
// the lookup finds the library's own function, not this forwarder. For mysql_stmt_execute, the
// expansion is int STDCALL mysql_stmt_execute(MYSQL_STMT *stmt), returning real (stmt). `return`
// of a void call also serves void functions such as format_set_bold.
#define OVREL_LATE(library, result, name, parameters, arguments)                                   \
    result name parameters                                                                          \
    {                                                                                               \
        static const auto real = reinterpret_cast<decltype(&name)>(library.symbol(#name));          \
        return real arguments;                                                                      \
    }

extern "C" {

// STDCALL is written in the result text so that it lands between the result type and the name,
// where the library header puts it. The first call of any mariadb forwarder opens the client
// library. If loadDatabaseClientAhead has loaded it already, dlopen of the same soname returns the
// library already in memory.
OVREL_LATE(mariadb, MYSQL_STMT *STDCALL, mysql_stmt_init, (MYSQL * mysql), (mysql))
OVREL_LATE(mariadb, int STDCALL, mysql_stmt_prepare, (MYSQL_STMT * stmt, const char *query, unsigned long length),
           (stmt, query, length))
OVREL_LATE(mariadb, int STDCALL, mysql_stmt_execute, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, int STDCALL, mysql_stmt_fetch, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, int STDCALL, mysql_stmt_fetch_column,
           (MYSQL_STMT * stmt, MYSQL_BIND *bind_arg, unsigned int column, unsigned long offset),
           (stmt, bind_arg, column, offset))
OVREL_LATE(mariadb, int STDCALL, mysql_stmt_store_result, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, unsigned long STDCALL, mysql_stmt_param_count, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, my_bool STDCALL, mysql_stmt_bind_param, (MYSQL_STMT * stmt, MYSQL_BIND *bnd), (stmt, bnd))
OVREL_LATE(mariadb, my_bool STDCALL, mysql_stmt_bind_result, (MYSQL_STMT * stmt, MYSQL_BIND *bnd), (stmt, bnd))
OVREL_LATE(mariadb, my_bool STDCALL, mysql_stmt_close, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, my_bool STDCALL, mysql_stmt_free_result, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, MYSQL_RES *STDCALL, mysql_stmt_result_metadata, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, unsigned int STDCALL, mysql_stmt_errno, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, const char *STDCALL, mysql_stmt_error, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, unsigned long long STDCALL, mysql_stmt_num_rows, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, unsigned long long STDCALL, mysql_stmt_affected_rows, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, unsigned long long STDCALL, mysql_stmt_insert_id, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, unsigned int STDCALL, mysql_stmt_field_count, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, int STDCALL, mysql_stmt_next_result, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, my_bool STDCALL, mysql_stmt_more_results, (MYSQL_STMT * stmt), (stmt))
OVREL_LATE(mariadb, unsigned int STDCALL, mysql_num_fields, (MYSQL_RES * res), (res))
OVREL_LATE(mariadb, void STDCALL, mysql_free_result, (MYSQL_RES * result), (result))
OVREL_LATE(mariadb, MYSQL_FIELD *STDCALL, mysql_fetch_fields, (MYSQL_RES * res), (res))
OVREL_LATE(mariadb, MYSQL_RES *STDCALL, mysql_store_result, (MYSQL * mysql), (mysql))
OVREL_LATE(mariadb, MYSQL_RES *STDCALL, mysql_use_result, (MYSQL * mysql), (mysql))
OVREL_LATE(mariadb, int STDCALL, mysql_real_query, (MYSQL * mysql, const char *q, unsigned long length),
           (mysql, q, length))
OVREL_LATE(mariadb, int STDCALL, mysql_send_query, (MYSQL * mysql, const char *q, unsigned long length),
           (mysql, q, length))
OVREL_LATE(mariadb, my_bool STDCALL, mysql_read_query_result, (MYSQL * mysql), (mysql))
OVREL_LATE(mariadb, my_ulonglong STDCALL, mysql_num_rows, (MYSQL_RES * res), (res))
OVREL_LATE(mariadb, int STDCALL, mysql_next_result, (MYSQL * mysql), (mysql))
OVREL_LATE(mariadb, my_ulonglong STDCALL, mysql_insert_id, (MYSQL * mysql), (mysql))
OVREL_LATE(mariadb, my_socket STDCALL, mysql_get_socket, (MYSQL * mysql), (mysql))
OVREL_LATE(mariadb, unsigned int STDCALL, mysql_field_count, (MYSQL * mysql), (mysql))
OVREL_LATE(mariadb, MYSQL_ROW STDCALL, mysql_fetch_row, (MYSQL_RES * result), (result))
OVREL_LATE(mariadb, unsigned long *STDCALL, mysql_fetch_lengths, (MYSQL_RES * result), (result))
OVREL_LATE(mariadb, const char *STDCALL, mysql_error, (MYSQL * mysql), (mysql))
OVREL_LATE(mariadb, unsigned int STDCALL, mysql_errno, (MYSQL * mysql), (mysql))
OVREL_LATE(mariadb, my_ulonglong STDCALL, mysql_affected_rows, (MYSQL * mysql), (mysql))
OVREL_LATE(mariadb, unsigned long STDCALL, mysql_real_escape_string,
           (MYSQL * mysql, char *to, const char *from, unsigned long length), (mysql, to, from, length))
OVREL_LATE(mariadb, unsigned long STDCALL, mysql_hex_string, (char *to, const char *from, unsigned long len),
           (to, from, len))

OVREL_LATE(xlsxwriter, lxw_workbook *, workbook_new, (const char *filename), (filename))
OVREL_LATE(xlsxwriter, lxw_error, workbook_close, (lxw_workbook * workbook), (workbook))
OVREL_LATE(xlsxwriter, lxw_format *, workbook_add_format, (lxw_workbook * workbook), (workbook))
OVREL_LATE(xlsxwriter, lxw_worksheet *, workbook_add_worksheet, (lxw_workbook * workbook, const char *sheetname),
           (workbook, sheetname))
OVREL_LATE(xlsxwriter, void, format_set_bold, (lxw_format * format), (format))
OVREL_LATE(xlsxwriter, void, format_set_num_format, (lxw_format * format, const char *num_format),
           (format, num_format))
OVREL_LATE(xlsxwriter, char *, lxw_strerror, (lxw_error error_num), (error_num))
OVREL_LATE(xlsxwriter, lxw_error, worksheet_set_column,
           (lxw_worksheet * worksheet, lxw_col_t first_col, lxw_col_t last_col, double width, lxw_format *format),
           (worksheet, first_col, last_col, width, format))
OVREL_LATE(xlsxwriter, lxw_error, worksheet_write_boolean,
           (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, int value, lxw_format *format),
           (worksheet, row, col, value, format))
OVREL_LATE(xlsxwriter, lxw_error, worksheet_write_datetime,
           (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, lxw_datetime *datetime, lxw_format *format),
           (worksheet, row, col, datetime, format))
OVREL_LATE(xlsxwriter, lxw_error, worksheet_write_number,
           (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, double number, lxw_format *format),
           (worksheet, row, col, number, format))
OVREL_LATE(xlsxwriter, lxw_error, worksheet_write_string,
           (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char *string, lxw_format *format),
           (worksheet, row, col, string, format))

OVREL_LATE(zint, struct zint_symbol *, ZBarcode_Create, (void), ())
OVREL_LATE(zint, void, ZBarcode_Delete, (struct zint_symbol * symbol), (symbol))
OVREL_LATE(zint, int, ZBarcode_Encode, (struct zint_symbol * symbol, const unsigned char *source, int length),
           (symbol, source, length))

} // extern "C"
