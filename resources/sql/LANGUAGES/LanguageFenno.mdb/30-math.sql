-- English texts of the math-channel compiler's messages, by code:
-- 0 done, 100 to 110 the compile errors, the last row for any other code.

INSERT INTO [MSG_TABLE_MATH] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING) VALUES
    (0, 'ID_MSGAPP_252', 'Ok, the formule has been correctly interpreted'),
    (0, 'ID_MSGAPP_253', 'Error: unknown symbol'),
    (0, 'ID_MSGAPP_254', 'Error: the memory is not enough to interpret the formule'),
    (0, 'ID_MSGAPP_255', 'Error: an identifier, a constant or a symbol is unknown'),
    (0, 'ID_MSGAPP_256', 'Error: the open and closed brackets don''t match'),
    (0, 'ID_MSGAPP_257', 'Error: there is a closed bracket without an opened one'),
    (0, 'ID_MSGAPP_258', 'Error: the number of parameters of the function is not correct'),
    (0, 'ID_MSGAPP_259', 'Error: a closed bracket is needed'),
    (0, 'ID_MSGAPP_260', 'Error: expression closing brackets not found'),
    (0, 'ID_MSGAPP_261', 'Error: the element is not correct'),
    (0, 'ID_MSGAPP_262', 'Error: a separation comma is needed'),
    (0, 'ID_MSGAPP_263', 'Error: the formule string is empty'),
    (0, 'ID_MSGAPP_264', 'General error: it is not possible to interpretate the formula');
