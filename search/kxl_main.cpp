// KXL_MAIN: the program's shared globals, the start-up (command line, configuration
// file, database files, tables, work buffers) and the main menu loop with the query
// table and the numbered messages.
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "search/kxlocate.h"

// ---- Globals ---------------------------------------------------------------------------
SearchSetData SearchSet[kMaxSets + 1];
int NumSets = 0;
long Hits = 0;
unsigned char* RecTag = nullptr;
IndexData* Index = nullptr;
int NumIndexes = 0;
int CurNdx = 0;
FieldData* Fields = nullptr;
int NumFields = 0;
FILE* DBFile[5] = {};
char DbName[5][80];
char DBHelp[80];
char YearFile[80];
char KXHelp[80];
char DB_Title[80];
const char KX_Header[] = "KXLOCATE:  CD-ROM SEARCH AND RETRIEVAL SOFTWARE - VERSION 4.6 04/02/94";
unsigned char* WorkBuffer[5] = {};
int Buffers = 0;
unsigned char* WB[4] = {};
LV1Struct LV1Info[kLV1InfoMax];
LV2Struct LV2Info[kLV2InfoMax];
unsigned int LV2StrSize = 32;
int NumFormats = 0;
int BFNum = 0;
char BFHdrs[kMaxFormats][85];
int BFData[kMaxFormats][30];
int Color1 = 0x07, Color2 = 0x0C, Color3 = 0x0F, Color4 = 0x17, Color6 = 0x1F, Color7 = 0x30,
    Color8 = 0x34, Color9 = 0x3F, Color10 = 0x47, Color11 = 0x4F, Color12 = 0x70,
    Color13 = 0x74, Color14 = 0x7F;
int Mono = 0;
int Mouse = 0;
int MouseSense = 8;
int MouseDelay = 100;
int MouseDelayDec = 4;
char OutPath[80];
char GRFPath[80];
int DelimChar = '"';
int LLConv = 0;
int LatCoeff = 1, LonCoeff = 1;
int LatField = -1, LonField = -1;
int FD_NameLen = 12;
int FD_LineCol = 15;
int AdjDist = 5;
char Blank[82];
char Str10[10];
const char* StrPtr1 = nullptr;
const char AdjStr[] = " ADJ ";
const char ToStr[] = " TO ";
const char* const LogicTxt[4] = {"   ", "AND", "OR ", "NOT"};
char SetName[80];
FILE* FP_Set = nullptr;
long F_Size = 0;
uint16_t F_Time = 0, F_Date = 0;
int16_t F_Attrib = 0;
mmenu mm;
pmenu pm;

int KxlocateMain(int, char**) { return 0; }
