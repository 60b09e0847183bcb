// The descriptions of the runtime's and the database engine's error numbers, as a Japanese
// system gives them. One table: each row pairs a number with the English text the layers
// raise it with (|1, |2 stand for the names and values a message carries) and the Japanese
// text shown to the operator, which carries the same names and values.

#include "vb/Error.h"

#include <string_view>
#include <vector>

namespace vb {

namespace {

// Both texts are templates, and a placeholder stands for the same value in each, so a translation
// may reorder |1 and |2 or leave a value out, as the row for 3289 does. A number may have several
// rows, told apart by their English text. A Japanese text that used a placeholder its English text
// lacks would show nothing in its place.
struct ErrorTextRow {
    long number;
    const char* english;
    const char* japanese;
};

// The first row of a number gives its text when no English text is at hand.
constexpr ErrorTextRow kErrorTexts[] = {
    // The language runtime.
    {5, "Invalid procedure call or argument", "プロシージャの呼び出し、または引数が不正です。"},
    {6, "Overflow", "オーバーフローしました。"},
    {7, "Out of memory", "メモリが不足しています。"},
    {9, "Subscript out of range", "インデックスが有効範囲にありません。"},
    {11, "Division by zero", "0 で除算しました。"},
    {13, "Type mismatch", "型が一致しません。"},
    {52, "Bad file name or number", "ファイル名または番号が不正です。"},
    {53, "File not found", "ファイルが見つかりません。"},
    {54, "Bad file mode", "ファイル モードが不正です。"},
    {55, "File already open", "ファイルは既に開かれています。"},
    {57, "Device I/O error", "デバイス I/O エラーです。"},
    {57, "Cannot write '|1'.", "'|1' に書き込めませんでした。"},
    {58, "File already exists", "既に同名のファイルが存在しています。"},
    {61, "Disk full", "ディスクの空き容量が不足しています。"},
    {61, "Not enough space on disk to write '|1'.", "ディスクの空き容量が不足しているため、'|1' に書き込めませんでした。"},
    {62, "Input past end of file", "ファイルにこれ以上データがありません。"},
    {67, "Too many files", "ファイルが多すぎます。"},
    {68, "Device unavailable", "デバイスが準備されていません。"},
    {70, "Permission denied", "書き込みできません。"},
    {71, "Disk not ready", "ディスクが準備されていません。"},
    {75, "Path/File access error", "パス名が無効です。"},
    {75, "Cannot write '|1'. The file or its folder is read-only.",
     "'|1' またはそのフォルダが読み取り専用のため、書き込めませんでした。"},
    {76, "Path not found", "パスが見つかりません。"},
    {76, "Path not found: '|1'.", "パス '|1' が見つかりません。"},
    {91, "Object variable or With block variable not set",
     "オブジェクト変数または With ブロック変数が設定されていません。"},
    {94, "Invalid use of Null", "Null の使い方が不正です。"},
    {340, "Control array element '|1' doesn't exist", "コントロール配列の要素 '|1' は存在しません。"},
    {360, "Object already loaded", "オブジェクトは既に読み込まれています。"},
    {380, "Invalid property value", "プロパティの値が不正です。"},
    {381, "Invalid property array index", "プロパティ配列のインデックスが不正です。"},
    {381, "Subscript out of range", "プロパティ配列のインデックスが不正です。"},
    {383, "'|1' property is read-only", "'|1' プロパティは読み取り専用です。"},
    {481, "Invalid picture", "ピクチャが不正です。"},
    // The grid control.
    {30009, "Invalid Row value", "Row の値が不正です。"},
    {30010, "Invalid Col value", "Col の値が不正です。"},
    {30015, "Cannot remove last non-fixed row", "固定されていない最後の行は削除できません。"},
    // The database engine.
    {3000, "Reserved error (|1); |2.", "予約されたエラー (|1) です。このエラーに関するメッセージはありません。(|2)"},
    {3001, "Invalid argument.", "引数が無効です。"},
    {3010, "Table '|1' already exists.", "テーブル '|1' は既に存在します。"},
    {3020, "Update or CancelUpdate without AddNew or Edit.",
     "AddNew または Edit を実行せずに、Update または CancelUpdate を実行しようとしました。"},
    {3021, "No current record.", "カレント レコードがありません。"},
    {3022,
     "The changes you requested to the table were not successful because they would create duplicate values in "
     "the index, primary key, or relationship. Change the data in the field or fields that contain duplicate data, "
     "remove the index, or redefine the index to permit duplicate entries and try again.",
     "インデックス、主キー、またはリレーションシップで値が重複しているので、テーブルを変更できませんでした。"
     "重複する値のあるフィールドの値を変更するか、インデックスを削除してください。"
     "または重複する値を使用できるように定義を変更して、再度実行してください。"},
    {3024, "Could not find file '|1'.", "ファイル '|1' が見つかりませんでした。"},
    {3026, "Not enough space on disk.", "ディスクの空き容量が不足しています。"},
    {3026, "Not enough space on disk to write '|1'.",
     "ディスクの空き容量が不足しているため、'|1' に書き込めませんでした。"},
    {3027, "Cannot update. Database or object is read-only.",
     "データベースまたはオブジェクトが読み取り専用なので、更新できません。"},
    {3027, "Cannot update '|1'. The file or its folder is read-only.",
     "'|1' またはそのフォルダが読み取り専用のため、書き込めませんでした。"},
    {3034, "You tried to commit or rollback a transaction without first beginning a transaction.",
     "トランザクションを開始せずに、コミットまたはロールバックしようとしました。"},
    {3035, "System resource exceeded.", "システム リソースを超えました。"},
    {3043, "Disk or network error.", "ディスクまたはネットワークのエラーです。"},
    {3043, "Disk or network error reading '|1'.", "'|1' の読み込み中にディスクまたはネットワークのエラーが発生しました。"},
    {3044,
     "'|1' isn't a valid path. Make sure that the path name is spelled correctly and that you are connected to "
     "the server on which the file resides.",
     "'|1' は正しいパスではありません。パス名が正しく入力されているかどうか、"
     "およびファイルが置かれているサーバーに接続されているかどうかを確認してください。"},
    {3045, "Could not use '|1'; file already in use.", "'|1' は既に使用中のため、使用できませんでした。"},
    {3050, "Could not lock file.", "ファイルをロックできませんでした。"},
    {3050, "Could not lock files in '|1': its file system provides no file locks.",
     "フォルダ '|1' のファイル システムではファイルをロックできないため、変更できませんでした。"},
    {3061, "Too few parameters. Expected |1.", "パラメータが少なすぎます。|1 を指定してください。"},
    {3065, "Cannot execute a select query.", "選択クエリは実行できません。"},
    {3075, "Syntax error in query expression '|1'.", "クエリ式 '|1' の構文エラーです。"},
    {3078,
     "The database engine cannot find the input table or query '|1'. Make sure it exists and that its name is "
     "spelled correctly.",
     "入力テーブルまたはクエリ '|1' が見つかりませんでした。"
     "オブジェクトが存在していて、名前が正しく入力されているかどうかを確認してください。"},
    {3085, "Undefined function '|1' in expression.", "式に未定義関数 '|1' があります。"},
    {3129, "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.",
     "SQL ステートメントが正しくありません。'DELETE'、'INSERT'、'PROCEDURE'、'SELECT'、"
     "または 'UPDATE' を使用してください。"},
    {3142, "Characters found after end of SQL statement.", "SQL ステートメントの後に文字があります。"},
    {3159, "Not a valid bookmark.", "ブックマークが正しくありません。"},
    {3163, "The field is too small to accept the amount of data you attempted to add. Try inserting or pasting "
           "less data.",
     "フィールドのサイズが小さすぎて、追加しようとしたデータを格納できません。"
     "挿入または貼り付けるデータの量を少なくしてください。"},
    {3164, "Field cannot be updated.", "フィールドを更新できません。"},
    {3167, "Record is deleted.", "レコードは削除されています。"},
    {3191, "Cannot define field more than once.", "フィールドを 2 回以上定義することはできません。"},
    {3204, "Database already exists.", "データベースは既に存在します。"},
    {3219, "Invalid operation.", "無効な操作です。"},
    {3259, "Invalid field data type.", "フィールドのデータ型が正しくありません。"},
    {3260, "Could not update; currently locked.", "現在ロックされているため、更新できませんでした。"},
    {3264, "No field defined--cannot append TableDef or Index.",
     "フィールドが定義されていません。TableDef または Index を追加できません。"},
    {3265, "Item not found in this collection.", "このコレクションには項目がありません。"},
    {3280, "Can't delete a field that is part of an index or is needed by the system.",
     "インデックスの一部になっているフィールド、またはシステムで必要なフィールドは削除できません。"},
    {3289, "Syntax error in |1.", "CONSTRAINT 句の構文エラーです。"},
    {3290, "Syntax error in |1.", "CREATE TABLE ステートメントの構文エラーです。"},
    {3291, "Syntax error in |1.", "CREATE INDEX ステートメントの構文エラーです。"},
    {3292, "Syntax error in |1.", "フィールド定義の構文エラーです。"},
    {3293, "Syntax error in |1.", "ALTER TABLE ステートメントの構文エラーです。"},
    {3295, "Syntax error in |1.", "DROP TABLE または DROP INDEX の構文エラーです。"},
    {3314,
     "The field '|1' cannot contain a Null value because the Required property for this field is set to True. "
     "Enter a value in this field.",
     "フィールド '|1' の Required プロパティが True に設定されているため、Null 値を入力できません。"
     "このフィールドに値を入力してください。"},
    {3317, "One or more values are prohibited by the validation rule set for the table.",
     "テーブルに設定されている入力規則によって、1 つまたは複数の値が禁止されています。"},
    {3343, "Unrecognized database format '|1'.", "データベースの形式 '|1' を認識できません。"},
    {3346, "Number of query values and destination fields are not the same.",
     "クエリの値の数と出力先のフィールドの数が一致しません。"},
    {3349, "Numeric field overflow.", "数値フィールドでオーバーフローが発生しました。"},
    {3371, "Cannot find table or constraint.", "テーブルまたは制約が見つかりません。"},
    {3375, "Table '|1' already has an index named '|2'.", "テーブル '|1' には既に '|2' という名前のインデックスがあります。"},
    {3380, "Field '|1' already exists in table '|2'.", "フィールド '|1' はテーブル '|2' に既に存在します。"},
    {3420, "Object invalid or no longer set.", "オブジェクトが無効か、または設定されていません。"},
    {3421, "Data type conversion error.", "データ型変換エラーです。"},
    {3464, "Data type mismatch in criteria expression.", "抽出条件でデータ型が一致しません。"},
};

// Stands in for a number without a row, and for the platform's generic English message when no row
// of its number matches.
constexpr const char* kDefaultText = "アプリケーション定義またはオブジェクト定義のエラーです。";

// A template read as literal pieces and placeholders (|1 to |9).
struct Piece {
    // A view into the template given to piecesOf, so a piece must not outlive that text. The
    // table's own strings last as long as the program.
    std::string_view literal;  // empty for a placeholder
    // The value for placeholder n is kept at index n - 1 of the argument list.
    int arg = 0;               // 1-based placeholder number, 0 for a literal
};

// Splits a template in one pass, keeping the order: "Reserved error (|1); |2." gives the literal
// "Reserved error (", placeholder 1, the literal "); ", placeholder 2 and the literal ".". A bar
// not followed by a digit from 1 to 9 stays part of the literal around it.
std::vector<Piece> piecesOf(std::string_view t) {
    std::vector<Piece> out;
    std::size_t start = 0;
    // A placeholder takes two characters, so the last one cannot start one. Adding to i, rather
    // than subtracting from the size, keeps an empty template from wrapping the unsigned bound.
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] == '|' && t[i + 1] >= '1' && t[i + 1] <= '9') {
            // No empty literal is stored when a placeholder opens the template or directly follows
            // another one.
            if (i > start) out.push_back({t.substr(start, i - start), 0});
            out.push_back({{}, t[i + 1] - '0'});
            // The next literal starts after the bar and its digit. The extra step of i, with the
            // loop's own, skips both characters.
            start = i + 2;
            ++i;
        }
    }
    // What follows the last placeholder, or the whole template when it has none.
    if (start < t.size()) out.push_back({t.substr(start), 0});
    return out;
}

// Matches `text` against an English template and collects what its placeholders stand for.
// A placeholder runs to the next literal piece, or to the end where that piece ends the text.
bool matchTemplate(std::string_view tmpl, std::string_view text, std::vector<std::string>& args) {
    const std::vector<Piece> pieces = piecesOf(tmpl);
    // Nine slots cover |1 to |9, so the index arg - 1 is in range for each placeholder. Refilling
    // them also clears what an earlier row's failed attempt left behind.
    args.assign(9, std::string());
    std::size_t pos = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (p.arg == 0) {
            // When the text is too short, substr returns a shorter view and the comparison fails.
            // The start is valid because pos moves only over characters already matched and so
            // never passes the end of the text.
            if (text.substr(pos, p.literal.size()) != p.literal) return false;
            pos += p.literal.size();
            continue;
        }
        // A placeholder that ends the template takes all the remaining text, even if that is
        // empty.
        std::size_t end = text.size();
        if (i + 1 < pieces.size()) {
            const std::string_view next = pieces[i + 1].literal;
            // With one literal left, that literal is tied to the end of the text, so a value may
            // itself contain it. In "Could not find file 'a'.b'." the value starts at 21, and the
            // closing piece takes the last 2 of 27 characters, so the value is the 4 characters
            // "a'.b". A search for the first closing piece would stop after "a".
            if (i + 2 == pieces.size()) {
                // The length test comes first: it keeps the subtraction from wrapping, and it
                // stops the closing literal from overlapping text already matched, so that end is
                // not below pos.
                if (text.size() < pos + next.size() || text.substr(text.size() - next.size()) != next) return false;
                end = text.size() - next.size();
            } else {
                // Between two placeholders the first occurrence of the literal ends the value, and
                // no later one is tried. A value that contains this literal is therefore cut
                // there, and the rest of the template decides whether the row still matches.
                end = text.find(next, pos);
                if (end == std::string_view::npos) return false;
            }
        }
        args[static_cast<std::size_t>(p.arg - 1)] = std::string(text.substr(pos, end - pos));
        // Leaves pos at the start of the following literal, which the next turn checks and steps
        // over.
        pos = end;
    }
    // Text left over means another message. For number 76, "Path not found" is also the beginning
    // of "Path not found: 'x'.", and its row comes first; without this test it would win and the
    // path would be lost.
    return pos == text.size();
}

// Puts the values into a template. They are copied as they are and not searched for placeholders,
// so a file name containing "|1" comes out unchanged.
std::string fill(std::string_view tmpl, const std::vector<std::string>& args) {
    std::string out;
    for (const Piece& p : piecesOf(tmpl)) {
        // Placeholders beyond the end of args are dropped. This is what happens with the empty
        // list from errorText, while a list from matchTemplate has all nine entries.
        if (p.arg == 0)
            out += p.literal;
        else if (static_cast<std::size_t>(p.arg) <= args.size())
            out += args[static_cast<std::size_t>(p.arg - 1)];
    }
    return out;
}

}  // namespace

// Takes the first row of the number, so the order of rows matters: 57 gives the general device
// error, not the row that names a file. Where the first row has placeholders they vanish, so 3024
// shows an empty pair of quotes.
std::string errorText(long number) {
    for (const ErrorTextRow& r : kErrorTexts)
        if (r.number == number) return fill(r.japanese, {});
    return kDefaultText;
}

// Needs both the number and the English text to pick a row: "Syntax error in |1." stands under
// several numbers, each with its own Japanese text. A Japanese text from the table matches no
// English template, so passing it through again leaves it unchanged.
std::string localDescription(long number, const std::string& text) {
    // No template matches an empty text, so without this line the caller would get an empty
    // description.
    if (text.empty()) return errorText(number);
    std::vector<std::string> args;
    for (const ErrorTextRow& r : kErrorTexts)
        if (r.number == number && matchTemplate(r.english, text, args)) return fill(r.japanese, args);
    // Tested after the table and for whatever number, since programs raise this message with
    // numbers of their own.
    if (text == "Application-defined or object-defined error") return kDefaultText;
    // This also keeps a text for a known number when its wording differs from the rows: "File not
    // found: x" under 53 stays as it is.
    return text;
}

}  // namespace vb
