// KXLOCATE's shared state: the records IndexData, FieldData and SearchSetData, the
// globals every module reads (query, index and field tables, open database files,
// colours, options, work buffers) and the entry points one module calls in another.
#pragma once
#include <cstdint>
#include <cstdio>

#include "KX_TOOLS/kx_tools.h"
#include "build/common/terms.h"

using kit::HitEntry;
using kit::LV1Struct;
using kit::LV2Struct;

// ---- Limits and sizes -----------------------------------------------------------
constexpr int kMaxSets = 14;             // query lines; SearchSet[14] is the editor's scratch
constexpr int kMaxFields = 512;
constexpr int kMaxIndexes = 512;
constexpr int kMaxFormats = 5;
constexpr int kWorkBufBytes = 64496;     // 20-byte header, 8000 entries, end markers
constexpr int kWBHeader = 20;
constexpr int kLV1InfoMax = 2170;
constexpr int kLV2InfoMax = 2045;

// ---- Records ---------------------------------------------------------------------
// One usable index of the configuration file.
struct IndexData {
  char Name[15];          // text before '~', blanks included (padded to 12 by the kit)
  char Type;              // '1' numeric, '3' character
  int16_t LV2NumBlks;     // LV2 blocks, the partial last one included (file value - 1)
  int16_t LV2TopBlkSize;  // terms per block
  int16_t LV2EndBlkSize;  // terms in the last block
  int32_t LV3Addr;        // first LV1Struct of the index in db_name.LV3
  int32_t LV2Addr;        // first LV2Struct of the index in db_name.LV2
  int32_t MainOffset;     // 0 in built databases; added to posting addresses
  int16_t DataFieldNum;   // data field the index covers, -1 before it is read
};

// One data field; its position in Fields is its field number.
struct FieldData {
  char Name[15];          // padded with blanks to 14, NUL at 14
  int16_t Length;
  char Type;              // C c D L M N n
  int16_t DecPlc;
  char Selected[2];       // [0] full-record view, [1] output; 0x10 tagged, ' ' not
};

// One search set, one line of the query.
struct SearchSetData {
  char IndexName[15];
  int16_t IndexNum;
  int16_t DataFieldNum;
  char Term1[24];
  char Term2[24];         // empty unless range, relational or adjacency
  char IndexType;
  int16_t SearchType;     // 0-3 term/pair, 10-13 range; set files also 21-23, 31-33
  int32_t Count;          // postings to read from MainAddr
  int32_t Count2;         // postings of an adjacency pair's second term
  int32_t MainAddr;       // offset in db_name.LV1
  int32_t Address2;
  int16_t Logic;          // 0 none, 1 AND, 2 OR, 3 NOT
  int16_t AdjDist;        // 1-9 for a pair, else 0
};

constexpr char kTagMark = 0x10;

// ---- Globals (kxl_main.cpp) ---------------------------------------------------------
extern SearchSetData SearchSet[kMaxSets + 1];
extern int NumSets;
extern long Hits;
extern unsigned char* RecTag;            // malloc'ed, one byte per hit; nullptr when none
extern IndexData* Index;
extern int NumIndexes;
extern int CurNdx;
extern FieldData* Fields;
extern int NumFields;
extern FILE* DBFile[5];                  // [1] LV1, [2] LV2, [3] LV3, [4] data file
extern char DbName[5][80];
extern char DBHelp[80];
extern char YearFile[80];
extern char KXHelp[80];
extern char DB_Title[80];
extern const char KX_Header[];
extern unsigned char* WorkBuffer[5];
extern int Buffers;
extern unsigned char* WB[4];             // WorkBuffer[i] + 20
extern LV1Struct LV1Info[kLV1InfoMax];   // also work buffer 2
extern LV2Struct LV2Info[kLV2InfoMax];   // also work buffer 3
extern unsigned int LV2StrSize;
extern int NumFormats;
extern int BFNum;
extern char BFHdrs[kMaxFormats][85];
extern int BFData[kMaxFormats][30];
extern int Color1, Color2, Color3, Color4, Color6, Color7, Color8, Color9, Color10,
    Color11, Color12, Color13, Color14;
extern int Mono;
extern int Mouse;
extern int MouseSense;
extern int MouseDelay;
extern int MouseDelayDec;
extern char OutPath[80];
extern char GRFPath[80];
extern int DelimChar;
extern int LLConv;
extern int LatCoeff, LonCoeff;
extern int LatField, LonField;
extern int FD_NameLen;
extern int FD_LineCol;
extern int AdjDist;
extern char Blank[82];
extern char Str10[10];
extern const char* StrPtr1;
extern const char AdjStr[];              // " ADJ "
extern const char ToStr[];               // " TO "
extern const char* const LogicTxt[4];    // "   ", "AND", "OR ", "NOT"
extern char SetName[80];
extern FILE* FP_Set;
extern long F_Size;
extern uint16_t F_Time, F_Date;
extern int16_t F_Attrib;
extern mmenu mm;
extern pmenu pm;

// ---- KXL_MAIN: start-up, main menu, query table, messages, field panel ----------------
int KxlocateMain(int argc, char** argv);           // the whole program
int TestCommand(const char* com_str);               // 1 valid or ignored, 0 refused
void ShowFileErrorMessage(const char* file_name, int line);
void ShowErrorMessage(int err_num, int exitcode);  // exitcode 1 ends the program
void ShowMainBox(int page);
void ShowSearchSet(int page, int numset, int color);
void ShowScrollMenu();
void ExchangeMainWindow();
int SelectFields(int sel_type, int offset);
void ShowFieldName(int row, int field_num, int color, int offset);

// ---- Search-set files ---------------------------------------------------------------
extern const char SetLabel[];                       // "KXLOCATE SEARCH SET FILE"
int SaveSetFile();                                  // 1 written, 0 not
int LoadSetFile();   // 2 loaded, 0 cancelled, -1 not a set file, -2 stamps or sets differ, -3 damaged chain

// ---- KXL_GETS: query dialogs and editor ------------------------------------------------
int GetSearchSet(int querynum, int input_indexnum, const char* input_term, int input_opnum);
int GetLogic(int opnum);
int GetIndex(int querynum, int input_indexnum, const char* input_term, int logic_op);
int GetAdjDist(int input_dist);
int GetTerm(int querynum, int input_indexnum, const char* search_term, int opnum);
// A set read from a set file, checked as the term dialog checks a chosen term: 0 when
// it is the one the dialogs would build from its terms at place `position` of the
// query, 16 when it is not this database's, 18 when the database's own chain is broken.
int CheckLoadedSet(const SearchSetData& s, int position);
void ShowTerm(int termnum, int row, int col, int color);
void ShowGetTermMenu();
void EditQuery();

// ---- KXL_SRCH: search engine, adjacency and year-table sets ------------------------------
long ExecuteSearch();                               // hits, -1 too little disk space, kSearchDamaged, kSearchNotWritable
constexpr long kSearchDamaged = -2;                 // a count or address lies outside its database file
constexpr long kSearchNotWritable = -3;             // the work folder takes no file
long AdjacencySearch(int s_num);
long SearchYearTable(int s_num);

// ---- SORTHITS: hit sort, run merge and joins ------------------------------------------------
void MAKE_TEMP(const char* name);
void QWIKSORT(unsigned char* buf, uint16_t n);
void MERGE_BUFFERS(unsigned char* first, unsigned char* second, unsigned char* third,
                   unsigned char* output);
int32_t MERGE_FILES(unsigned char* first, unsigned char* second, unsigned char* third,
                    unsigned char* output);
int32_t MERGE_AND(unsigned char* first, unsigned char* second, unsigned char* third,
                  unsigned char* output);
int32_t MERGE_OR(unsigned char* first, unsigned char* second, unsigned char* third,
                 unsigned char* output);
int32_t MERGE_NOT(unsigned char* first, unsigned char* second, unsigned char* third,
                  unsigned char* output);

// ---- KXL_HELP -------------------------------------------------------------------------
void HelpScreens(int KX_code, int DB_code);

// ---- KXL_SHOW: hit window, browser, full-record view, highlighting -----------------------
// A cached record is the data-file record's bytes (VjdRecord layout), highlight codes included.
extern int NumWB;                        // 8000-entry blocks of the hit list
extern FILE* HitFile;                    // the hit list while it is read
extern char HiliteChar[40];              // the letter each highlight code stands for
void ReadHits(long Offset);
void LoadNextRecs();
void LoadPrevRecs();
void FreeRecs();
void TagRecords(int color, unsigned char symbol);
int BrowseRecs();                                   // 27
int FullRec(unsigned char* record_address);         // 27 back to the browser, 68 main menu
void ShowRecLine(int loc, int line, int col, int hl_color);
void HiliteRecord(unsigned char* rec_ptr, int hl_type);
void WriteStringHilite(int x, int y, int count, int attrib, int hilite,
                       const unsigned char* strptr);

// ---- KXL_OUT: output dialog and writers ---------------------------------------------------
int Output(int start_menu, unsigned char* recaddress);   // 0
int GetSaveName(int out_format);                          // 1 FP_Out open, 0 gave up
void WriteData(unsigned char* recaddress, int out_format, long num_out);
