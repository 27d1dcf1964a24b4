@ECHO
%1 %2 %%
X:
C:
GOTO MISSING
